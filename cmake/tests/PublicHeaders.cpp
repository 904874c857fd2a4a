// What a component author's program makes of the public headers' templates: each property kind
// of TClassDef, a form's fields and published methods, lists, sets, method pointers, components,
// forms, and pins with their stream types. Compiled after every public header by
// cmake/CheckHeaders.cmake with a consumer's strict warnings and plain -I, so that a warning from
// a template shows where it is instantiated the way programs instantiate it. Never run.
#include <cstdint>
#include <string>
#include <string_view>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/widgetsets/WidgetSets.h>

namespace headers {

// The underlying type is fixed at uint8_t, the same type TShapes passes to TSet.
enum TShape : uint8_t { shRound, shSquare };
// One name per enumerator, in the order of TShape. The table serves both the Shape and the Shapes
// property of TPart, so a new shape needs its name at the same position.
constexpr std::string_view ShapeNames[] = {"shRound", "shSquare"};
using TShapes = cp::TSet<TShape, uint8_t>;

// The virtual base lets a class that also reaches IUnknown virtually by another path share one
// IUnknown subobject.
class IValueStream : public virtual cp::IUnknown {
 public:
  static constexpr cp::TGUID IID = cp::MakeGUID("{0C1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E}");
  virtual void Value(int32_t V) = 0;

 protected:
  // Protected and not virtual: nobody can delete an object through an IValueStream pointer, and
  // strict warnings about classes with virtual functions stay quiet.
  ~IValueStream() = default;
};

class TValueSource : public plexa::TPXSourcePin {
  CP_CLASS(TValueSource, plexa::TPXSourcePin)

 public:
  explicit TValueSource(cp::TComponent* AOwner) : TPXSourcePin(AOwner) {
    // Ties the stream's IID to Send on this very object, so the source offers the stream from
    // construction on.
    AddStreamType(IValueStream::IID, plexa::TPXStreamHandler::Bind<&TValueSource::Send>(this));
  }
  plexa::TPXHandlerResult Send(plexa::IPXPin* Sink, int32_t Value, int32_t Extra,
                               plexa::TPXDispatchFlags Flags) {
    // A call flagged dfLinked, or one with a nonzero Extra, delivers nothing and answers with a
    // default result.
    if (Flags.Contains(plexa::dfLinked) || Extra != 0) return {};
    // A sink without IValueStream is skipped, yet the answer below is still hrPushBack.
    if (auto* Stream = cp::Supports<IValueStream>(Sink)) Stream->Value(Value);
    return {plexa::hrPushBack};
  }
};

class TValueSink : public plexa::TPXSinkPin, public IValueStream {
  CP_CLASS(TValueSink, plexa::TPXSinkPin, IValueStream)

 public:
  explicit TValueSink(cp::TComponent* AOwner) : TPXSinkPin(AOwner) {}
  // Keeps just the latest value; an earlier one is overwritten.
  void Value(int32_t V) override { Last = V; }
  int32_t Last = 0;
};

class TValueList : public plexa::TPXPinList {
  CP_CLASS(TValueList, plexa::TPXPinList)

 public:
  TValueList() : TPXPinList(true) {}
};

class TPart : public cp::TComponent {
  CP_CLASS(TPart, cp::TComponent)

 public:
  explicit TPart(cp::TComponent* AOwner) : TComponent(AOwner), FOutput(new TValueSource(this)) {}
  // Runs before the TComponent destructor, so the pin made in the constructor goes while the rest
  // of TPart still exists.
  ~TPart() override { cp::FreeAndNil(FOutput); }

  int32_t Size() const { return FSize; }
  void SetSize(int32_t Value) { FSize = Value; }
  // Has no accessors: StaticClass passes the member pointer as both reader and writer, whereas
  // Size goes through a getter and a setter. Both forms of the TClassDef templates are
  // instantiated this way.
  int64_t Big = 0;
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  TShape Shape = shRound;
  TShapes Shapes;
  double Ratio() const { return FRatio; }
  void SetRatio(double Value) { FRatio = Value; }
  float Small = 0;
  std::string Caption;
  TValueSource* Output() const { return FOutput; }
  void SetOutput(TValueSource* Value) { FOutput = Value; }
  cp::TNotifyEvent OnChange;
  void Changed(cp::TObject* Sender) { (void)Sender; }

 private:
  int32_t FSize = 0;
  bool FVisible = true;
  double FRatio = 1;
  TValueSource* FOutput;
};

class TPartForm : public cp::TForm {
  CP_CLASS(TPartForm, cp::TForm)

 public:
  explicit TPartForm(cp::TComponent* AOwner) : TForm(AOwner) {}
  TPart* Part1 = nullptr;
  void Clicked(cp::TObject* Sender) { (void)Sender; }
};

}  // namespace headers

using namespace headers;

const cp::TClassInfo& TValueSource::StaticClass() {
  // A local static is built once, on the first call, and the returned reference stays valid
  // afterwards.
  static const cp::TClassInfo Info = cp::TClassDef<TValueSource>("TValueSource").Build();
  return Info;
}
const cp::TClassInfo& TValueSink::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TValueSink>("TValueSink").Build();
  return Info;
}
const cp::TClassInfo& TValueList::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TValueList>("TValueList").Build();
  return Info;
}
const cp::TClassInfo& TPart::StaticClass() {
  // The defaults given for Size and Visible, 0 and true, equal the initialisers of FSize and
  // FVisible; change them in pairs. NotStored names no property, so keep it directly behind
  // Caption.
  static const cp::TClassInfo Info =
      cp::TClassDef<TPart>("TPart")
          .Int("Size", &TPart::Size, &TPart::SetSize, 0)
          .Int64("Big", &TPart::Big, &TPart::Big)
          .Bool("Visible", &TPart::Visible, &TPart::SetVisible, true)
          .Enum("Shape", &TPart::Shape, &TPart::Shape, ShapeNames)
          .Set("Shapes", &TPart::Shapes, &TPart::Shapes, ShapeNames)
          .Float("Ratio", &TPart::Ratio, &TPart::SetRatio)
          .Float("Small", &TPart::Small, &TPart::Small)
          .Str("Caption", &TPart::Caption, &TPart::Caption)
          .NotStored()
          .Class("Output", &TPart::Output, &TPart::SetOutput)
          .Method("OnChange", &TPart::OnChange, &TPart::OnChange)
          .PublishedMethod<&TPart::Changed>("Changed")
          .Build();
  return Info;
}
const cp::TClassInfo& TPartForm::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPartForm>("TPartForm")
                                         .Field("Part1", &TPartForm::Part1)
                                         .PublishedMethod<&TPartForm::Clicked>("Clicked")
                                         .Build();
  return Info;
}

int main() {
  cp::TList<int32_t> Numbers;
  Numbers.Add(2);
  Numbers.Insert(0, 1);
  // Negative means A comes first: 1 and 2 give -1. The subtraction holds only while the difference
  // fits in int32_t.
  Numbers.Sort([](int32_t A, int32_t B) { return A - B; });
  Numbers.Remove(2);
  // The reference makes the increment write into the list itself.
  for (int32_t& N : Numbers) ++N;

  TShapes Shapes{shRound};
  // Starting from shRound alone, the chain adds shSquare and then takes shRound out.
  Shapes.Include(shSquare).Exclude(shRound);

  return cp::RunProgram({&plexa::PlexaPinsUnit}, [] {
    TPartForm* Form = nullptr;
    // The class to create follows from the type of the variable, which is passed in null and used
    // as the new form afterwards.
    cp::Application->CreateForm(Form);
    auto* Part = cp::TComponent::Create<TPart>(Form);
    auto* Sink = new TValueSink(Part);
    Sink->Connect(Part->Output());
    // Needs the link made just above. With value 1 and a zero Extra, Send passes its early return
    // and calls Value(1) on the sink, so Last becomes 1.
    Part->Output()->SendData(1, 0);
    for (const plexa::TSinkLink& Link : Part->Output()->Links) (void)Link.Penalty;
    plexa::TPinWatch Watch(Sink, Part->Output());
    (void)Watch.Alive();
    TValueList List;
    List.AddPin(Sink);
    Form->ForEachNamed("Part1", [](cp::TComponent* C) { return C != nullptr; });
    (void)cp::CachedCast<plexa::TPXPin>(static_cast<cp::TObject*>(Sink));
    (void)cp::WriteComponentToBytes(Form);
    // Comes after the last statement that uses the form, its part or the sink, as the part was
    // created with the form as owner and the sink with the part.
    cp::Free(Form);
  });
}
