// What a description may do to the objects a component owns: a pin or pin-list property is read
// only to reach the pin and hand it its nested values. Any value stored for the property itself
// is refused with a read error, and the component keeps its pin.
#include <string>
#include <vector>

#include <plexa/pins/tests/DemoForm.h>
#include <plexa/platform/streaming/Filer.h>

namespace plexa::test {
namespace {

struct TOwner {
  const char* Class;
  const char* Name;
  const char* Property;
};

const TOwner Owners[] = {
    {"TSTestClockComponent", "STestClockComponent1", "Output"},      // source pin
    {"TSTestProgressComponent", "STestProgressComponent1", "Input"},  // sink pin
    {"TSTestLabelComponent", "STestLabelComponent1", "Input"},        // combined sink pin
    {"TPinBankComponent", "Bank1", "Pins"},                           // pin list
};

// Values in their text form; each reaches the reader as its own value kind.
const char* const Values[] = {"nil", "Null", "5", "'STestClockComponent1.Output'",
                              "STestClockComponent1.Output", "( )", "[]", "1.5"};

std::string Described(const TOwner& O, const std::string& Value, bool Inherited) {
  return FormHead() + (Inherited ? "  inherited " : "  object ") + O.Name + ": " + O.Class +
         "\n    " + O.Property + " = " + Value + "\n  end\nend\n";
}

// The pin (or pin list) that the owner's property holds.
cp::TObject* Held(cp::TComponent* C, const char* Property) {
  const cp::TPropInfo* P = cp::GetPropInfo(C->ClassType(), Property);
  return P ? cp::GetObjectProp(*C, *P) : nullptr;
}

// Of the class that the form's field of that name holds, as the reader takes it.
cp::TComponent* CreateOwner(cp::TComponent* Form, const TOwner& O) {
  const cp::TFieldInfo* F = Form->ClassType().FindField(O.Name);
  cp::TComponent* C = (F ? F->FieldClass : cp::GetClass(O.Class))->Create(Form);
  C->SetName(O.Name);
  return C;
}

class OwnedObjectsTest : public DescriptionFixture {
 protected:
  // Reads Bytes into Form, expecting a read error that names the property; answers whether it
  // came.
  static bool Refused(cp::TComponent* Form, const std::vector<uint8_t>& Bytes,
                      const std::string& Property) {
    try {
      cp::ReadComponentFromBytes(Form, Bytes);
    } catch (const cp::EReadError& E) {
      const std::string Message = E.what();
      EXPECT_NE(Message.find("Property " + Property + " holds an object of its own"),
                std::string::npos)
          << Message;
      return true;
    }
    return false;
  }
};

TEST_F(OwnedObjectsTest, AValueStoredForAPinPropertyIsRefusedAndNothingIsLost) {
  for (const TOwner& O : Owners)
    for (const char* Value : Values) {
      SCOPED_TRACE(std::string(O.Name) + "." + O.Property + " = " + Value);
      // Created by the read: the read fails and frees what it made (the sanitizers see a leak).
      auto* Form = cp::TCustomForm::CreateNew<TPinDemoForm>(cp::Application);
      Forms.push_back(Form);
      EXPECT_TRUE(Refused(Form, Bytes(Described(O, Value, false)), O.Property));
      EXPECT_EQ(Form->ComponentCount(), 0);

      // Read into a component that exists: its pin stays in place and keeps working.
      cp::TComponent* C = CreateOwner(Form, O);
      cp::TObject* Before = Held(C, O.Property);
      ASSERT_NE(Before, nullptr);
      EXPECT_TRUE(Refused(Form, Bytes(Described(O, Value, true)), O.Property));
      EXPECT_EQ(Held(C, O.Property), Before);
      Drop(Form);
    }
}

TEST_F(OwnedObjectsTest, TheNilByteReadFromBinaryLeavesTheClockTicking) {
  // Output = nil, byte by byte, on a clock the description creates and links.
  const std::string Text = FormHead() + LabelObject(ClockOutput) +
                           "  object STestClockComponent1: TSTestClockComponent\n"
                           "    Interval = 20\n"
                           "    Output = nil\n"
                           "  end\n"
                           "end\n";
  const std::vector<uint8_t> Data = Bytes(Text);
  const std::string Name = "\x06Output";
  const std::string S(Data.begin(), Data.end());
  const size_t At = S.find(Name);
  ASSERT_NE(At, std::string::npos);
  ASSERT_EQ(Data[At + Name.size()], cp::vaNil);

  auto* Form = cp::TCustomForm::CreateNew<TPinDemoForm>(cp::Application);
  Forms.push_back(Form);
  EXPECT_TRUE(Refused(Form, Data, "Output"));
  EXPECT_EQ(Form->ComponentCount(), 0);

  // The same description without the stored nil reads, links and ticks.
  TPinDemoForm* F = Read(FormHead() + LabelObject(ClockOutput) + ClockObject("") + "end\n");
  WS.Advance(20);
  WS.Advance(20);
  EXPECT_EQ(F->STestLabelComponent1->Caption(), "1");
}

TEST_F(OwnedObjectsTest, TheObjectsNestedValuesStillRead) {
  TPinDemoForm* F = Read(DemoText);
  EXPECT_EQ(F->Font()->Height(), -11);
  EXPECT_EQ(F->STestClockComponent1->Output()->SinkCount(), 2);
  Drop(F);
  // A font is an object of its own as well.
  auto* Form = cp::TCustomForm::CreateNew<TPinDemoForm>(cp::Application);
  Forms.push_back(Form);
  EXPECT_TRUE(Refused(Form, Bytes(FormHead() + "  Font = nil\nend\n"), "Font"));
}

}  // namespace
}  // namespace plexa::test
