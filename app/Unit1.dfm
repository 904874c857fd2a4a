object Form1: TForm1
  Left = 421
  Top = 207
  Width = 471
  Height = 232
  Caption = 'Form1'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object STestLabelComponent1: TSTestLabelComponent
    Left = 272
    Top = 48
    Width = 6
    Height = 13
    Caption = '0'
    Input.SourcePin = STestClockComponent1.Output
  end
  object STestProgressComponent1: TSTestProgressComponent
    Left = 83
    Top = 112
    Width = 289
    Height = 16
    Min = 0
    Max = 100
    TabOrder = 0
    Input.SourcePin = STestClockComponent1.Output
  end
  object STestClockComponent1: TSTestClockComponent
    Interval = 20
    Output.SinkPins = (
      STestLabelComponent1.Input
      STestProgressComponent1.Input)
    Left = 216
    Top = 40
  end
end
