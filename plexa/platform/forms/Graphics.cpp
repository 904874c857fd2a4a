/*
 * Turns system colours into plain ones, supplies the identifier maps for colours and charsets, and
 * implements the font that announces its changes. Each TFont setter stores a value only when it
 * differs and then calls Changed, which runs OnChange on the spot. Size has no field of its own:
 * it is worked out from FHeight and FPixelsPerInch in both directions, with RoundedInt32 keeping
 * the results in range. StaticClass ties the accessors to property names.
 */
#include <plexa/platform/forms/Graphics.h>

#include <array>
#include <cmath>

namespace cp {

namespace {

// The plain colours the platform gives the system colours, by index.
constexpr std::array<TColor, 31> SystemColors = {
    0xC8C8C8,  // clScrollBar
    0x000000,  // clBackground
    0xD1B499,  // clActiveCaption
    0xDBCDBF,  // clInactiveCaption
    0xF0F0F0,  // clMenu
    0xFFFFFF,  // clWindow
    0x646464,  // clWindowFrame
    0x000000,  // clMenuText
    0x000000,  // clWindowText
    0x000000,  // clCaptionText
    0xB4B4B4,  // clActiveBorder
    0xFCF7F4,  // clInactiveBorder
    0xABABAB,  // clAppWorkSpace
    0xD77800,  // clHighlight
    0xFFFFFF,  // clHighlightText
    0xF0F0F0,  // clBtnFace
    0xA0A0A0,  // clBtnShadow
    0x6D6D6D,  // clGrayText
    0x000000,  // clBtnText
    0x000000,  // clInactiveCaptionText
    0xFFFFFF,  // clBtnHighlight
    0x696969,  // cl3DDkShadow
    0xE3E3E3,  // cl3DLight
    0x000000,  // clInfoText
    0xE1FFFF,  // clInfoBk
    0x000000,  // (unused index 25)
    0xCC6600,  // clHotLight
    0xEAD1B9,  // clGradientActiveCaption
    0xF2E4D7,  // clGradientInactiveCaption
    0xFF9933,  // clMenuHighlight
    0xF0F0F0,  // clMenuBar
};

// Plain, system and special colours share one map. No value occurs twice, so a colour has at most
// one name here.
constexpr TIdentMapEntry ColorMap[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

// The values are sparse (0, 1, 2, 77, 128 and on), so each name is paired with its value rather
// than found by position.
constexpr TIdentMapEntry CharsetMap[] = {
    {ANSI_CHARSET, "ANSI_CHARSET"},
    {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
    {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
    {MAC_CHARSET, "MAC_CHARSET"},
    {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
    {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
    {JOHAB_CHARSET, "JOHAB_CHARSET"},
    {GB2312_CHARSET, "GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
    {GREEK_CHARSET, "GREEK_CHARSET"},
    {TURKISH_CHARSET, "TURKISH_CHARSET"},
    {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET"},
    {HEBREW_CHARSET, "HEBREW_CHARSET"},
    {ARABIC_CHARSET, "ARABIC_CHARSET"},
    {BALTIC_CHARSET, "BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
    {THAI_CHARSET, "THAI_CHARSET"},
    {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
    {OEM_CHARSET, "OEM_CHARSET"},
};

// Position is the only link between a name and its style, so the order must stay that of
// TFontStyle: fsBold is 0, fsStrikeOut is 3.
constexpr std::string_view FontStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

}  // namespace

int32_t RoundedInt32(double V) {
  // NaN fails both comparisons below, so it has to be caught before them. The range tests in turn
  // keep lround and the cast from values that do not fit; 2147483646.7 passes them and rounds to
  // INT32_MAX.
  if (std::isnan(V)) return 0;
  if (V <= INT32_MIN) return INT32_MIN;
  if (V >= INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(std::lround(V));
}

TColor ColorToRGB(TColor Color) {
  if ((Color & clSystemColor) == clSystemColor) {
    // The low byte is the index, so clBtnFace (0xFF00000F) reads entry 15 and gives 0xF0F0F0. The
    // mask lets through up to 255 while the table ends at 30, hence the bound test; higher indexes
    // give black.
    int32_t Index = Color & 0xFF;
    return Index < static_cast<int32_t>(SystemColors.size())
               ? SystemColors[static_cast<size_t>(Index)]
               : clBlack;
  }
  // The top byte of clNone is 0x1F, so it does not count as a system colour above; without this
  // test the mask below would turn it into 0xFFFFFF, white.
  if (Color == clNone || Color == clDefault) return clBlack;
  return Color & 0xFFFFFF;
}

TIdentMap ColorIdents() {
  return ColorMap;
}
TIdentMap CharsetIdents() {
  return CharsetMap;
}

const TClassInfo& TFont::StaticClass() {
  static const TClassInfo Info =
      TClassDef<TFont>("TFont")
          .Int("Charset", &TFont::Charset, &TFont::SetCharset, std::nullopt, CharsetIdents())
          .Int("Color", &TFont::Color, &TFont::SetColor, std::nullopt, ColorIdents())
          .Int("Height", &TFont::Height, &TFont::SetHeight)
          .Str("Name", &TFont::Name, &TFont::SetName)
          .Int("Size", &TFont::Size, &TFont::SetSize)
          .NotStored()
          .Set("Style", &TFont::Style, &TFont::SetStyle, FontStyleNames)
          .Build();
  return Info;
}

TFont::TFont() = default;

void TFont::Changed() {
  // Calling an empty std::function throws, and a font without a listener is normal.
  if (OnChange) OnChange();
}

void TFont::SetCharset(TFontCharset Value) {
  if (Value == FCharset) return;
  FCharset = Value;
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TFont::SetHeight(int32_t Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Changed();
}

void TFont::SetName(const std::string& Value) {
  if (Value == FName) return;
  FName = Value;
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

int32_t TFont::Size() const {
  // The sign is flipped in double because negating INT32_MIN as an integer would overflow. Height
  // -11 at 96 gives 8.25, so Size 8.
  return RoundedInt32(-static_cast<double>(FHeight) * 72.0 / static_cast<double>(FPixelsPerInch));
}

void TFont::SetSize(int32_t Value) {
  // Size 8 at 96 gives -10.67, so Height -11. A size that rounds to the present height announces
  // nothing.
  SetHeight(RoundedInt32(-static_cast<double>(Value) * static_cast<double>(FPixelsPerInch) / 72.0));
}

bool TFont::SameAs(const TFont& Other) const {
  return FCharset == Other.FCharset && FColor == Other.FColor && FHeight == Other.FHeight &&
         FName == Other.FName && FStyle == Other.FStyle;
}

void TFont::Assign(TPersistent* Source) {
  if (auto* F = dynamic_cast<TFont*>(Source)) {
    // Pixels per inch is neither compared nor copied, so fonts that count as the same here can
    // still differ in Size.
    if (SameAs(*F)) return;
    FCharset = F->FCharset;
    FColor = F->FColor;
    FHeight = F->FHeight;
    FName = F->FName;
    FStyle = F->FStyle;
    // Called once, after all the fields are in place, so that the listener never sees a mix of two
    // fonts.
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

}  // namespace cp
