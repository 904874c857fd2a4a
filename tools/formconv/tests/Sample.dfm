object Form1: TForm1
  Left = 421
  Top = 207
  Caption = 'Form1'
  Color = clBtnFace
  Font.Height = -11
  Font.Name = 'Sans'
  Font.Style = [fsBold]
  OldCreateOrder = False
  Ratio = 0.25
  Big = 5000000000L
  Data = {
    00FF7F}
  object Label1: TLabel
    Caption = 'It''s'#10'ok'
    Input.SourcePin = Clock1.Output
  end
  object Clock1: TClock
    Interval = 20
    Output.SinkPins = (
      Label1.Input
      nil)
    Left = 216
    Top = 40
  end
end
