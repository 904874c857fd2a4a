/*
 * Describes the test classes to the streaming code and implements their hooks for loading and
 * storing. Each StaticClass builds a table that ties names to members, setters, fields and
 * methods, through which a reader or writer reaches an object without knowing its type. Parent
 * links and the Controls lists mirror each other, and both setters and destructors keep them in
 * step. Fonts and pins belong to the object that holds them, and assigning one copies its
 * contents.
 */
#include <plexa/platform/streaming/tests/TestClasses.h>

#include <algorithm>
#include <array>

#include <plexa/platform/streaming/Reader.h>
#include <plexa/platform/streaming/Writer.h>

namespace cp::streamtest {

int Alive = 0;
// Not owned: whoever sets it keeps the vector alive while components load, and null turns the log
// off.
std::vector<std::string>* LoadLog = nullptr;

namespace {
constexpr std::array<TIdentMapEntry, 3> ColorIdents{
    {{clBtnFace, "clBtnFace"}, {clWindowText, "clWindowText"}, {0xFF, "clRed"}}};
constexpr std::array<TIdentMapEntry, 2> CharsetIdents{
    {{0, "ANSI_CHARSET"}, {DEFAULT_CHARSET, "DEFAULT_CHARSET"}}};
// Names are matched by position, so their order must follow the enumerators of TFontStyle: index 2
// is fsUnderline.
constexpr std::array<std::string_view, 4> StyleNames{"fsBold", "fsItalic", "fsUnderline",
                                                     "fsStrikeOut"};
constexpr std::array<std::string_view, 3> AlignNames{"alNone", "alTop", "alClient"};
}  // namespace

void RegisterTestClasses() {
  RegisterClass(TTestPanel::StaticClass());
  RegisterClass(TTestForm::StaticClass());
  RegisterClass(TTestFont::StaticClass());  // not a component: descriptions cannot create it
}

// The table is a local static, built once on the first call, so it does not depend on the order in
// which globals are initialized. The other StaticClass methods work the same way.
const TClassInfo& TTestFont::StaticClass() {
  static const TClassInfo Info =
      TClassDef<TTestFont>("TTestFont")
          .Int("Charset", &TTestFont::Charset, &TTestFont::Charset, std::nullopt, CharsetIdents)
          .Int("Color", &TTestFont::Color, &TTestFont::Color, std::nullopt, ColorIdents)
          .Int("Height", &TTestFont::Height, &TTestFont::Height)
          .Str("Name", &TTestFont::Name, &TTestFont::Name)
          .Set("Style", &TTestFont::Style, &TTestFont::Style, StyleNames)
          .Build();
  return Info;
}

// A null or foreign Source fails the cast and goes to the base class. The SetFont methods rely on
// this copy: the owned font object stays the same and only its values change.
void TTestFont::Assign(TPersistent* Source) {
  auto* F = dynamic_cast<TTestFont*>(Source);
  if (!F) return TPersistent::Assign(Source);
  Charset = F->Charset;
  Color = F->Color;
  Height = F->Height;
  Name = F->Name;
  Style = F->Style;
}

const TClassInfo& TTestPin::StaticClass() {
  static const TClassInfo Info = TClassDef<TTestPin>("TTestPin").Build();
  return Info;
}

// DefineCalls is left out of the copy, since it counts the calls made on this one object.
void TTestPin::Assign(TPersistent* Source) {
  auto* P = dynamic_cast<TTestPin*>(Source);
  if (!P) return TPersistent::Assign(Source);
  SinkNames = P->SinkNames;
  SourceName = P->SourceName;
}

// One declaration serves both directions: the first callback reads, the second writes, and the
// last argument tells whether there is anything to store. A pin without links therefore has
// neither property to write.
void TTestPin::DefineProperties(TFiler& Filer) {
  TPersistent::DefineProperties(Filer);
  ++DefineCalls;
  Filer.DefineProperty(
      "SinkPins",
      [this](TReader& R) {
        R.ReadListBegin();
        while (!R.EndOfList()) SinkNames.push_back(R.ReadIdent());
        R.ReadListEnd();
      },
      [this](TWriter& W) {
        W.WriteListBegin();
        for (const std::string& N : SinkNames) W.WriteIdent(N);
        W.WriteListEnd();
      },
      !SinkNames.empty());
  Filer.DefineProperty(
      "SourcePin", [this](TReader& R) { SourceName = R.ReadIdent(); },
      [this](TWriter& W) { W.WriteIdent(SourceName); }, !SourceName.empty());
}

// ---- Components ---------------------------------------------------------------------------

const TClassInfo& TTestComponent::StaticClass() {
  static const TClassInfo Info = TClassDef<TTestComponent>("TTestComponent").Build();
  return Info;
}

TTestComponent::TTestComponent(TComponent* AOwner) : TComponent(AOwner) {
  ++Alive;
}

TTestComponent::~TTestComponent() {
  // The controls are not deleted here. Clearing Parent directly keeps their destructors from
  // reaching into this list later; SetParentComponent would erase from Controls while the loop
  // walks it.
  for (TTestControl* C : Controls) C->Parent = nullptr;
  --Alive;
}

void TTestComponent::Loaded() {
  TComponent::Loaded();
  if (LoadLog) LoadLog->push_back(Name());
}

// Owned controls are left out of the second loop because their parent reports them. If a form owns
// a panel, a label on that panel and a clock, it reports the panel and then the clock, and the
// panel reports the label.
void TTestComponent::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TTestControl* C : Controls) Proc(C);
  if (Root == this)
    for (int32_t I = 0; I < ComponentCount(); ++I)
      if (!Components(I)->Is<TTestControl>()) Proc(Components(I));
}

// SetLeft and SetInterval call this before they store the value, so the record shows the state at
// the first such set; later calls change nothing.
void TTestComponent::Touch() {
  if (Touched) return;
  Touched = true;
  SawLoading = IsLoading();
  SawName = Name();
  SawParent = Parent;
}

const TClassInfo& TTestControl::StaticClass() {
  static const TClassInfo Info = TClassDef<TTestControl>("TTestControl")
                                     .Int("Left", &TTestControl::Left, &TTestControl::SetLeft)
                                     .Int("Top", &TTestControl::Top, &TTestControl::Top)
                                     .Int("Width", &TTestControl::Width, &TTestControl::Width)
                                     .Int("Height", &TTestControl::Height, &TTestControl::Height)
                                     .Build();
  return Info;
}

// Takes the control out of its parent's list, which would otherwise keep a dangling pointer. The
// base destructor then releases the control's own children.
TTestControl::~TTestControl() {
  SetParentComponent(nullptr);
}

// Leaving the old list comes first, so setting the same parent again moves the control to the end
// instead of listing it twice. A parent that is no TTestComponent is stored but keeps no list.
void TTestControl::SetParentComponent(TComponent* Value) {
  if (auto* Old = dynamic_cast<TTestComponent*>(Parent)) std::erase(Old->Controls, this);
  Parent = Value;
  if (auto* New = dynamic_cast<TTestComponent*>(Value)) New->Controls.push_back(this);
}

const TClassInfo& TTestPanel::StaticClass() {
  static const TClassInfo Info =
      TClassDef<TTestPanel>("TTestPanel")
          .Enum("Align", &TTestPanel::Align, &TTestPanel::Align, AlignNames, 0)
          .Build();
  return Info;
}

const TClassInfo& TTestLabel::StaticClass() {
  static const TClassInfo Info = TClassDef<TTestLabel>("TTestLabel")
                                     .Str("Caption", &TTestLabel::Caption, &TTestLabel::Caption)
                                     .Class("Font", &TTestLabel::Font, &TTestLabel::SetFont)
                                     .Class("Input", &TTestLabel::Input, &TTestLabel::SetInput)
                                     .Build();
  return Info;
}

TTestLabel::TTestLabel(TComponent* AOwner) : TTestControl(AOwner) {}

TTestLabel::~TTestLabel() {
  delete FInput;
  delete FFont;
}

// The defaults 1000, true and 0 repeat the members' initial values and must stay equal to them: a
// value omitted as default comes back only through construction.
const TClassInfo& TTestClock::StaticClass() {
  static const TClassInfo Info =
      TClassDef<TTestClock>("TTestClock")
          .Int("Interval", &TTestClock::Interval, &TTestClock::SetInterval, 1000)
          .Bool("Enabled", &TTestClock::Enabled, &TTestClock::Enabled, true)
          .Int64("Ticks", &TTestClock::Ticks, &TTestClock::Ticks, 0)
          .Float("Rate", &TTestClock::Rate, &TTestClock::Rate)
          .Class("Output", &TTestClock::Output, &TTestClock::SetOutput)
          .Method("OnTimer", &TTestClock::OnTimer, &TTestClock::OnTimer)
          .Build();
  return Info;
}

TTestClock::TTestClock(TComponent* AOwner) : TTestComponent(AOwner) {}

TTestClock::~TTestClock() {
  delete FOutput;
}

// ControlCount has a getter and no setter, which makes it read-only. The method Unpublished is
// deliberately absent from this table, so it has no entry to be found by name.
const TClassInfo& TTestForm::StaticClass() {
  static const TClassInfo Info =
      TClassDef<TTestForm>("TTestForm")
          .Int("Left", &TTestForm::Left, &TTestForm::Left, 0)
          .Int("Top", &TTestForm::Top, &TTestForm::Top, 0)
          .Int("Width", &TTestForm::Width, &TTestForm::Width, 0)
          .Int("Height", &TTestForm::Height, &TTestForm::Height, 0)
          .Str("Caption", &TTestForm::Caption, &TTestForm::Caption)
          .Int("Color", &TTestForm::Color, &TTestForm::Color, std::nullopt, ColorIdents)
          .Class("Font", &TTestForm::Font, &TTestForm::SetFont)
          .Bool("OldCreateOrder", &TTestForm::OldCreateOrder, &TTestForm::OldCreateOrder)
          .Method("OnShow", &TTestForm::OnShow, &TTestForm::OnShow)
          .Int("ControlCount", &TTestForm::ControlCount)
          .Field("Label1", &TTestForm::Label1)
          .Field("Clock1", &TTestForm::Clock1)
          .PublishedMethod<&TTestForm::ClockTick>("ClockTick")
          .PublishedMethod<&TTestForm::OtherTick>("OtherTick")
          .Build();
  return Info;
}

TTestForm::TTestForm(TComponent* AOwner) : TTestComponent(AOwner) {}

TTestForm::~TTestForm() {
  delete FFont;
}

void TTestForm::ClockTick(TObject*) {
  ++Ticks;
}

}  // namespace cp::streamtest
