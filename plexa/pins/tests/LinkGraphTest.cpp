// The running program's link graph: read from the components a program has loaded, it is the
// graph formconv draws of the descriptions they were read from, and it shows what only a running
// program knows: names that will link at the next pass, roots that are not loaded, links
// between roots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <plexa/pins/LinkGraph.h>
#include <plexa/pins/tests/DemoForm.h>
#include <plexa/pins/tests/DotGraph.h>

namespace plexa::test {
namespace {

// The demonstration's form class by name, so that its own description reads into it whole.
class TDemoForm1 : public TPinDemoForm {
  CP_CLASS(TDemoForm1, TPinDemoForm)

 public:
  using TPinDemoForm::TPinDemoForm;
};

}  // namespace
}  // namespace plexa::test

const cp::TClassInfo& plexa::test::TDemoForm1::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TDemoForm1>("TForm1").Build();
  return Info;
}

namespace plexa::test {
namespace {

std::string FileText(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  EXPECT_TRUE(F) << Path;
  return {std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
}

// What formconv --graph writes for the description Text.
std::string FormconvGraph(const std::string& Text) {
  const std::filesystem::path Form =
      std::filesystem::temp_directory_path() / ("link_graph_test_" + std::to_string(::getpid()));
  std::ofstream(Form, std::ios::binary) << Text;
  std::string Out;
  if (FILE* P = ::popen(("'" PLX_FORMCONV "' --graph '" + Form.string() + "'").c_str(), "r")) {
    char Buf[4096];
    for (size_t N; (N = std::fread(Buf, 1, sizeof Buf, P)) > 0;) Out.append(Buf, N);
    EXPECT_EQ(::pclose(P), 0);
  }
  std::filesystem::remove(Form);
  return Out;
}

// Both graphs, node for node (with its clusters and attributes) and edge for edge.
void ExpectSameGraph(const std::string& Live, const std::string& Stored) {
  const TDotGraph L(Live), S(Stored);
  EXPECT_EQ(L.Depth, 0);
  EXPECT_EQ(L.Name, S.Name);
  EXPECT_EQ(L.ClusterLabels, S.ClusterLabels);
  ASSERT_EQ(L.Nodes.size(), S.Nodes.size()) << Live << Stored;
  for (const auto& [Id, Node] : S.Nodes) {
    SCOPED_TRACE(Id);
    ASSERT_EQ(L.Nodes.count(Id), 1u) << Live;
    EXPECT_EQ(L.Nodes.at(Id).Attributes, Node.Attributes);
    EXPECT_EQ(L.Nodes.at(Id).Clusters, Node.Clusters);
  }
  EXPECT_EQ(L.Edges, S.Edges) << Live << Stored;
}

class LinkGraphTest : public DescriptionFixture {
 protected:
  void SetUp() override {
    DescriptionFixture::SetUp();
    // The names formconv gives the test components' streams.
    RegisterStreamName(IIntegerStream::IID, "IIntegerStream");
    RegisterStreamName(IFloatStream::IID, "IFloatStream");
  }
  void TearDown() override {
    for (const cp::TGUID& Type : {IIntegerStream::IID, IFloatStream::IID})
      for (int32_t I = StreamTypeNames.Count(); I-- > 0;)
        if (StreamTypeNames[I].StreamType == Type) StreamTypeNames.Delete(I);
    DescriptionFixture::TearDown();
  }

  // Reads Text into a new form of class TForm1.
  TDemoForm1* ReadDemo(const std::string& Text) {
    auto* Form = cp::TCustomForm::CreateNew<TDemoForm1>(cp::Application);
    Forms.push_back(Form);
    cp::ReadComponentFromText(Form, Text);
    return Form;
  }
};

TEST_F(LinkGraphTest, TheDemoFormsLiveGraphIsFormconvsGraphOfItsDescription) {
  const std::string Text = FileText(PLX_DEMO_FORM);
  TDemoForm1* Form = ReadDemo(Text);
  const std::string Stored = FormconvGraph(Text);
  ASSERT_NE(Stored.find("IIntegerStream"), std::string::npos) << Stored;
  ExpectSameGraph(LiveLinkGraphDot(), Stored);
  EXPECT_EQ(LiveLinkGraphDot(), Stored);
  // The clock's links change places at every value; the graph stays.
  Form->STestClockComponent1->Output()->SendData(1, 0);
  EXPECT_EQ(LinkOwners(*Form->STestClockComponent1->Output()),
            "STestProgressComponent1 STestLabelComponent1");
  EXPECT_EQ(LiveLinkGraphDot(), Stored);
}

TEST_F(LinkGraphTest, FormsReadFromDescriptionsDrawAsFormconvDrawsTheDescriptions) {
  const std::string Disconnected = "i'(Disconnected)'";
  struct {
    const char* Case;
    std::string Text;
  } Cases[] = {
      {"stored by the sinks", LabelObject(ClockOutput) + BarObject(ClockOutput) + ClockObject("")},
      {"stored by the source", LabelObject("") + BarObject("") + ClockObject(BothSinks)},
      {"clock first", ClockObject(BothSinks) + LabelObject(ClockOutput) + BarObject("")},
      {"a misspelt source",
       LabelObject("STestClockComponen1.Output") + BarObject(ClockOutput) + ClockObject("")},
      {"a misspelt source, linked by the clock",
       LabelObject("STestClockComponen1.Output") + BarObject("") + ClockObject(BothSinks)},
      {"(Disconnected)", LabelObject(Disconnected) + BarObject(ClockOutput) + ClockObject("")},
      {"nothing linked", LabelObject("") + BarObject("") + ClockObject("")},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    const std::string Text = FormHead() + C.Text + "end\n";
    TPinDemoForm* Form = Read(Text);
    // Names read before their pins wait for the next look at a link.
    Form->STestClockComponent1->Output()->SinkCount();
    ExpectSameGraph(LiveLinkGraphDot(), FormconvGraph(Text));
    Drop(Form);
  }
}

TEST_F(LinkGraphTest, NamesStillPendingAreDrawnAsTheNextPassWouldTakeThem) {
  TPinDemoForm* Form =
      Read(FormHead() + LabelObject("") + BarObject("") + ClockObject("") + "end\n");
  TTestSinkPin* Label = Form->STestLabelComponent1->Input();
  TTestSinkPin* Bar = Form->STestProgressComponent1->Input();
  // A name no component bears yet, one whose pin the clock does not publish, and one of a root
  // that is not loaded: none matches anything now.
  EXPECT_FALSE(Label->ConnectByName(nullptr, "Clock2.Output", true, true));
  EXPECT_FALSE(Bar->ConnectByName(nullptr, "STestClockComponent1.Outptu", true, true));
  EXPECT_FALSE(Form->STestClockComponent1->Output()->ConnectByName(
      nullptr, "Form9.STestLabelComponent1.Input", true, true));
  TDotGraph G(LiveLinkGraphDot());
  const char* Red = "style=dashed, color=red";
  EXPECT_EQ(G.Edges.at({"Clock2.Output", LabelInput}), Red);
  EXPECT_EQ(G.Edges.at({"STestClockComponent1.Outptu", BarInput}), Red);
  EXPECT_EQ(G.Edges.at({ClockOutput, "Form9.STestLabelComponent1.Input"}), Red);
  EXPECT_EQ(G.ClusterOf("Clock2.Output"), "");
  EXPECT_EQ(G.ClusterOf("STestClockComponent1.Outptu"), "");
  EXPECT_NE(G.Nodes.at("Clock2.Output").Attributes.find("color=red"), std::string::npos);

  // Once a clock bears the name, the next pass would link it: the name waits, drawn to that
  // clock's pin. Looking runs no pass: it is still pending afterwards.
  auto* Clock2 = cp::TComponent::Create<TSTestClockComponent>(Form);
  Clock2->SetName("Clock2");
  G = TDotGraph(LiveLinkGraphDot());
  EXPECT_EQ(G.Edges.at({"Clock2.Output", LabelInput}), "style=dashed");
  EXPECT_EQ(G.ClusterOf("Clock2.Output"), "Clock2: TSTestClockComponent");
  EXPECT_EQ(Label->PendingSourceName, "Clock2.Output");
  EXPECT_EQ(Label->SourcePin, nullptr);
  // After the pass it is a link.
  EXPECT_EQ(Label->GetSourcePin(), Clock2->Output());
  G = TDotGraph(LiveLinkGraphDot());
  EXPECT_EQ(G.Edges.at({"Clock2.Output", LabelInput}), "label=\"IIntegerStream\"");

  // Control characters of a stored name reach the graph as '?' only.
  EXPECT_FALSE(Bar->ConnectByName(nullptr, "Clock\x1b[2J.Output", true, true));
  const std::string Dot = LiveLinkGraphDot();
  EXPECT_EQ(Dot.find('\x1b'), std::string::npos);
  EXPECT_NE(Dot.find("label=\"Clock?[2J.Output\""), std::string::npos) << Dot;
  Drop(Form);
}

TEST_F(LinkGraphTest, SeveralRootsMakeOneGraphWithTheLinksBetweenThem) {
  const std::string ClockOnly = FormHead("Form1") + ClockObject("") + "end\n";
  Read(ClockOnly);
  TPinDemoForm* Second =
      Read(FormHead("Form2") + LabelObject("Form1.STestClockComponent1.Output") + "end\n");
  // The label of Form2 is linked to the clock of Form1 when its pass visits Form1.
  ASSERT_NE(Second->STestLabelComponent1->Input()->GetSourcePin(), nullptr);

  const TDotGraph G(LiveLinkGraphDot());
  EXPECT_EQ(G.Name, "links");
  EXPECT_EQ(G.Depth, 0);
  const std::string Clock = "Form1.STestClockComponent1.Output";
  const std::string Label = "Form2.STestLabelComponent1.Input";
  EXPECT_EQ(G.Nodes.at(Clock).Clusters,
            (std::vector<std::string>{"cluster_Form1", "cluster_Form1.STestClockComponent1"}));
  EXPECT_EQ(G.Nodes.at(Label).Clusters,
            (std::vector<std::string>{"cluster_Form2", "cluster_Form2.STestLabelComponent1"}));
  EXPECT_EQ(G.ClusterLabels.at("cluster_Form1"), "Form1: TPinDemoForm");
  EXPECT_EQ(G.ClusterOf(Label), "STestLabelComponent1: TSTestLabelComponent");
  EXPECT_EQ(G.Nodes.at(Label).Attributes, "label=\"Input\"");
  // Held by both roots, the link is one edge.
  EXPECT_EQ(G.Edges, (std::map<std::pair<std::string, std::string>, std::string>{
                         {{Clock, Label}, "label=\"IIntegerStream\""}}));

  // One root alone names its pins within it, and the pin of the other root by its full name.
  const TPXLinkGraphRoot Alone = LiveLinkGraph(Second);
  ASSERT_EQ(Alone.Links.size(), 1u);
  EXPECT_EQ(Alone.Links[0].Holder, LabelInput);
  EXPECT_EQ(Alone.Links[0].Far, Clock);
  EXPECT_TRUE(Alone.Links[0].FarInOtherRoot);
  EXPECT_EQ(Alone.Links[0].State, TPXLinkGraphState::Linked);
  const TDotGraph One(LinkGraphDot({{Alone}}));
  EXPECT_EQ(One.Name, "Form2");
  EXPECT_EQ(One.ClusterOf(Clock), "");
  EXPECT_EQ(One.Edges.at({Clock, LabelInput}), "label=\"IIntegerStream\"");
}

TEST_F(LinkGraphTest, NoFormNoNodes) {
  const TDotGraph G(LiveLinkGraphDot());
  EXPECT_EQ(G.Name, "links");
  EXPECT_EQ(G.Depth, 0);
  EXPECT_TRUE(G.Nodes.empty());
  EXPECT_TRUE(G.Edges.empty());
}

}  // namespace
}  // namespace plexa::test
