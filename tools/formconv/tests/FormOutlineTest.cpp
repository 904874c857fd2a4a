// The outline of a description: its components and stored links, the names that match no
// component, and the link graph of the demo form taken apart again.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/widgetsets/headless/HeadlessWidgetSet.h>
#include <plexa/testcomponents/STestComponent.h>

#include <plexa/pins/tests/DotGraph.h>

#include "../FormOutline.h"
#include "../StreamLabels.h"

namespace formconv {
namespace {

// Read in binary mode, so that the bytes reach the parser unchanged. A file that cannot be opened
// fails the test that called this.
std::string DemoForm() {
  std::ifstream F(PLX_DEMO_FORM, std::ios::binary);
  EXPECT_TRUE(F) << PLX_DEMO_FORM;
  return {std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
}

// The conversion fills Map with where each part of the binary came from in the text; ReadOutline
// uses it to give lines and columns instead of byte offsets alone.
TOutline FromText(const std::string& Text) {
  cp::TTextMap Map(Text);
  std::vector<uint8_t> Bytes = cp::ObjectTextToBinary(Text, Map);
  return ReadOutline(Bytes, &Map);
}

using plexa::test::TDotGraph;

// The demo form has two links, each stored by its sink and by its source, which makes four
// entries. The expected places are those of the demo file, so editing that file can move them.
TEST(FormOutlineTest, TheDemoFormsComponentsAndStoredLinksWithTheirPlaces) {
  const TOutline O = FromText(DemoForm());
  ASSERT_EQ(O.Components.size(), 4u);
  const char* Expected[][2] = {{"Form1", "TForm1"},
                               {"STestLabelComponent1", "TSTestLabelComponent"},
                               {"STestProgressComponent1", "TSTestProgressComponent"},
                               {"STestClockComponent1", "TSTestClockComponent"}};
  for (size_t I = 0; I < 4; ++I) {
    EXPECT_EQ(O.Components[I].Name, Expected[I][0]);
    EXPECT_EQ(O.Components[I].ClassName, Expected[I][1]);
    EXPECT_EQ(O.Components[I].Depth, I == 0 ? 0 : 1);
  }
  // A component's place is where its name starts: after an indent of two and "object " that is
  // column 10.
  EXPECT_EQ(O.Components[1].Place.Line, 16);
  EXPECT_EQ(O.Components[1].Place.Column, 10);

  ASSERT_EQ(O.Links.size(), 4u);
  // The first two entries are stored by the sinks, the last two by the clock. Source and sink read
  // the same from either side; only HolderIsSink and the place differ. Column 23 is the value
  // after "    Input.SourcePin = " (22 characters), column 7 a list entry behind six spaces.
  struct {
    const char* Source;
    const char* Sink;
    bool StoredBySink;
    int32_t Line, Column;
  } Links[] = {
      {"STestClockComponent1.Output", "STestLabelComponent1.Input", true, 22, 23},
      {"STestClockComponent1.Output", "STestProgressComponent1.Input", true, 32, 23},
      {"STestClockComponent1.Output", "STestLabelComponent1.Input", false, 37, 7},
      {"STestClockComponent1.Output", "STestProgressComponent1.Input", false, 38, 7},
  };
  for (size_t I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(O.Links[I].SourcePin(), Links[I].Source);
    EXPECT_EQ(O.Links[I].SinkPin(), Links[I].Sink);
    EXPECT_EQ(O.Links[I].HolderIsSink, Links[I].StoredBySink);
    EXPECT_EQ(O.Links[I].Place.Line, Links[I].Line);
    EXPECT_EQ(O.Links[I].Place.Column, Links[I].Column);
    EXPECT_EQ(O.Links[I].Match, TNameMatch::Component);
    EXPECT_EQ(MatchProblem(O.Links[I]), "");
  }
  // The binary form gives the same outline, placed by byte offsets.
  const TOutline B = ReadOutline(cp::ObjectTextToBinary(DemoForm()));
  ASSERT_EQ(B.Links.size(), 4u);
  EXPECT_EQ(B.Links[2].Place.Line, 0);
  EXPECT_GT(B.Links[2].Place.Offset, B.Links[1].Place.Offset);
  // The two listings differ only in the line numbers, so taking those out of the text form's
  // listing must make them equal.
  EXPECT_EQ(OutlineListing(B),
            std::regex_replace(OutlineListing(O), std::regex(", line \\d+"), ""));
}

// Each shorter beginning of a good binary, the empty one included, has to be refused with a read
// error. The loop stops before the full length, which is valid.
TEST(FormOutlineTest, BadBinaryIsRefusedWithTheReadersErrors) {
  const std::vector<uint8_t> Good = cp::ObjectTextToBinary(DemoForm());
  for (size_t Length = 0; Length < Good.size(); ++Length) {
    SCOPED_TRACE(Length);
    EXPECT_THROW(ReadOutline(std::span(Good.data(), Length)), cp::EReadError);
  }
  // Any byte changed: read or refused, never more links than stored names.
  for (size_t At = 0; At < Good.size(); ++At)
    for (uint8_t B : {uint8_t{0}, uint8_t{1}, uint8_t{7}, uint8_t{0xFF}}) {
      // Starts from the good bytes each time, so exactly one position is tampered with at once.
      std::vector<uint8_t> Bad = Good;
      Bad[At] = B;
      // A changed byte may still leave a readable description, so both outcomes pass. An exception
      // that is not a cp::Exception fails the test.
      try {
        EXPECT_LE(ReadOutline(Bad).Links.size(), 5u);
      } catch (const cp::Exception&) {
      }
    }
}

TEST(FormOutlineTest, TheDemoFormsLinkGraph) {
  // The scope is declared before the labeler, so the sample components are freed while their units
  // are still up.
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit};
  plexa::RegisterTestComponents();
  // Gives the stream type the name expected on the edges below; without a registered name the
  // label would be its GUID.
  plexa::RegisterStreamName(plexa::IIntegerStream::IID, "IIntegerStream");
  TClassStreamLabeler Labeler;
  const TDotGraph G(LinkGraphDot(
      FromText(DemoForm()), [&](const std::string& A, const std::string& B, const std::string& C,
                                const std::string& D) { return Labeler.Label(A, B, C, D); }));

  EXPECT_EQ(G.Name, "Form1");
  EXPECT_EQ(G.Depth, 0);
  std::set<std::string> Nodes;
  for (const auto& [Node, Data] : G.Nodes) Nodes.insert(Node);
  // Only pins that take part in a link become nodes, so the form itself has none.
  EXPECT_EQ(Nodes,
            (std::set<std::string>{"STestClockComponent1.Output", "STestLabelComponent1.Input",
                                   "STestProgressComponent1.Input"}));
  EXPECT_EQ(G.ClusterOf("STestClockComponent1.Output"),
            "STestClockComponent1: TSTestClockComponent");
  EXPECT_EQ(G.ClusterOf("STestLabelComponent1.Input"),
            "STestLabelComponent1: TSTestLabelComponent");
  EXPECT_EQ(G.ClusterOf("STestProgressComponent1.Input"),
            "STestProgressComponent1: TSTestProgressComponent");
  // Stored on both sides, each link is one edge from the source pin to the sink pin.
  using TKey = std::pair<std::string, std::string>;
  EXPECT_EQ(G.Edges, (std::map<TKey, std::string>{
                         {{"STestClockComponent1.Output", "STestLabelComponent1.Input"},
                          "label=\"IIntegerStream\""},
                         {{"STestClockComponent1.Output", "STestProgressComponent1.Input"},
                          "label=\"IIntegerStream\""},
                     }));
}

// Covers each kind of match with the text of the report and the tag of the listing, then odd
// characters in names, and last the nested lists of a pin bank.
TEST(FormOutlineTest, StoredNamesThatMatchNoComponentAreFlagged) {
  // Head ends inside Label1, which is still open: whatever is added to it must close that object,
  // and the form too.
  const std::string Head =
      "object Form1: TForm1\n"
      "  object Bank1: TPinBankComponent\n"
      "    Pins.Count = 2\n"
      "  end\n"
      "  object Label1: TSTestLabelComponent\n";
  // Each kind of name that matches no pin, told the same in the report and in the listing.
  struct {
    // Pasted into the text as it stands, so a name that is no plain identifier path has to come in
    // the i'...' form.
    const char* Stored;
    TNameMatch Match;
    // Empty when the name is no error. A pin of another root has no problem text but still a tag,
    // since the listing marks it without the report complaining.
    const char* Problem;
    const char* Tag;
  } Cases[] = {
      {"Bank1.Pins._Pin1", TNameMatch::Component, "", ""},
      {"STestClockComponen1.Output", TNameMatch::NoComponent,
       "Label1.Input names STestClockComponen1.Output, but the form has no component "
       "STestClockComponen1",
       "no such component"},
      {"i'(Disconnected)'", TNameMatch::Disconnected,
       "Label1.Input stores (Disconnected), which names no pin: its link was unresolved when "
       "the form was written",
       "names no pin"},
      {"Form2.Clock1.Output", TNameMatch::OtherRoot, "", "a pin of another root"},
      {"Bnak1.Pins._Pin0", TNameMatch::NoComponent,
       "Label1.Input names Bnak1.Pins._Pin0, but the form has no component Bnak1",
       "no such component"},
      // The name of a component, or of the form, without a pin part.
      {"Bank1", TNameMatch::NoPinPart,
       "Label1.Input names Bank1, but Bank1 names a component, not a pin: write Component.Pin",
       "no pin part"},
      {"Bank1.", TNameMatch::NoPinPart,
       "Label1.Input names Bank1., but Bank1 names a component, not a pin: write Component.Pin",
       "no pin part"},
      {"Labl1", TNameMatch::NoComponent,
       "Label1.Input names Labl1, but the form has no component Labl1, and a pin's name reads "
       "Component.Pin",
       "no such component"},
      // The form's own name in front: a read looks such a name up among other roots only.
      {"Form1.Bank1.Output", TNameMatch::OwnRoot,
       "Label1.Input names Form1.Bank1.Output, but Form1 is the form itself: its own links name "
       "its pins without the form's name (Bank1.Output), and a name with it is looked up "
       "only among the pins of other roots",
       "the form's own name in front"},
      {"Form1.Bank1.Pins._Pin1", TNameMatch::OwnRoot,
       "Label1.Input names Form1.Bank1.Pins._Pin1, but Form1 is the form itself: its own links "
       "name its pins without the form's name (Bank1.Pins._Pin1), and a name with it is "
       "looked up only among the pins of other roots",
       "the form's own name in front"},
      {"Form1.Bnak1.Output", TNameMatch::OwnRoot,
       "Label1.Input names Form1.Bnak1.Output, but Form1 is the form itself: its own links name "
       "its pins without the form's name (Bnak1.Output), and a name with it is looked up only "
       "among the pins of other roots",
       "the form's own name in front"},
      // The form itself or a pin of it, which no stored name reaches.
      {"Form1", TNameMatch::TheForm,
       "Label1.Input names Form1, but Form1 is the form itself, whose own pins a read never "
       "looks among: a stored link names a pin of one of its components, Component.Pin",
       "the form itself"},
      {"Form1.Output", TNameMatch::TheForm,
       "Label1.Input names Form1.Output, but Form1 is the form itself, whose own pins a read "
       "never looks among: a stored link names a pin of one of its components, Component.Pin",
       "the form itself"},
      {"Form1.Pins._Pin0", TNameMatch::TheForm,
       "Label1.Input names Form1.Pins._Pin0, but Form1 is the form itself, whose own pins a read "
       "never looks among: a stored link names a pin of one of its components, Component.Pin",
       "the form itself"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Stored);
    const TOutline O = FromText(Head + "    Input.SourcePin = " + C.Stored + "\n  end\nend\n");
    ASSERT_EQ(O.Links.size(), 1u);
    EXPECT_EQ(O.Links[0].Match, C.Match);
    EXPECT_EQ(MatchProblem(O.Links[0]), C.Problem);
    EXPECT_EQ(MatchTag(O.Links[0].Match), C.Tag);
    const std::string Listing = OutlineListing(O);
    // Looks only at what follows the first arrow, so that nothing before it can pass for a tag.
    // Without an arrow substr throws and the test fails.
    const std::string Line = Listing.substr(Listing.find(" -> "));
    if (*C.Tag)
      EXPECT_NE(Line.find(std::string("  [") + C.Tag + "]\n"), std::string::npos) << Listing;
    else
      EXPECT_EQ(Line.find('['), std::string::npos) << Listing;
    // A problem found by other means (the classes) tags the entry as told.
    const std::string Given[] = {"no such pin"};
    // The tag handed in shows for each case, also for those whose match has a tag of its own.
    EXPECT_NE(OutlineListing(O, Given).find("  [no such pin]\n"), std::string::npos);
    EXPECT_EQ(O.Links[0].Place.Line, 6);
    EXPECT_EQ(O.Links[0].Place.Column, 23);
  }

  // Names may hold any bytes; neither the listing nor the graph passes control characters on.
  const TOutline Odd = FromText(Head + "    Input.SourcePin = i'X'#27'[2J'#10'.Out'\n  end\nend\n");
  ASSERT_EQ(Odd.Links.size(), 1u);
  // #27 and #10 in the text are the bytes 0x1b and line feed. The outline keeps them as they are;
  // only the outputs below replace them.
  EXPECT_EQ(Odd.Links[0].Name, "X\x1b[2J\n.Out");
  for (const std::string& Out : {OutlineListing(Odd), LinkGraphDot(Odd)}) {
    EXPECT_EQ(Out.find('\x1b'), std::string::npos) << Out;
    // Each of the two control characters turns into one '?', and the rest of the name is kept.
    EXPECT_NE(Out.find("X?[2J?.Out"), std::string::npos) << Out;
  }

  // Names that differ only in a control character name different components, pins and nodes.
  const TOutline Twins = FromText(
      "object Form1: TForm1\n"
      "  object i'Clock'#1: TSTestClockComponent\n"
      "  end\n"
      "  object i'Clock'#2: TSTestClockComponent\n"
      "  end\n"
      "  object Label1: TSTestLabelComponent\n"
      "    Input.SourcePin = i'Clock'#1'.Output'\n"
      "  end\n"
      "  object Label2: TSTestLabelComponent\n"
      "    Input.SourcePin = i'Clock'#2'.Output'\n"
      "  end\n"
      "  object Label3: TSTestLabelComponent\n"
      "    Input.SourcePin = i'Clack'#1'.Output'\n"
      "  end\n"
      "  object Label4: TSTestLabelComponent\n"
      "    Input.SourcePin = i'Clack'#2'.Output'\n"
      "  end\n"
      "end\n");
  // Label1 and Label2 name the two clocks, while Label3 and Label4 name components that do not
  // exist. Within each pair the names look the same once shown, so the graph must tell them apart
  // by something other than the shown text.
  const std::string TwinsDot = LinkGraphDot(Twins);
  const TDotGraph T(TwinsDot);
  EXPECT_EQ(TwinsDot.find('\x01'), std::string::npos) << TwinsDot;
  EXPECT_EQ(T.Depth, 0);
  // Two clock outputs, four label inputs and two unmatched names make 8 nodes, and each label
  // stores one link, which makes 4 edges.
  EXPECT_EQ(T.Nodes.size(), 8u) << TwinsDot;
  EXPECT_EQ(T.Edges.size(), 4u) << TwinsDot;
  std::set<std::string> ClusterIds, ClockNodes;
  for (const auto& [Node, Data] : T.Nodes) {
    // A node of an unmatched name lies in no cluster and is left out here; it is counted below.
    if (!Data.Clusters.empty()) ClusterIds.insert(Data.Clusters.back());
    if (T.ClusterOf(Node) == "Clock?: TSTestClockComponent") ClockNodes.insert(Node);
  }
  // Two clocks and four labels. Clusters identified by their shown names would come to 5, as both
  // clocks read "Clock?".
  EXPECT_EQ(ClusterIds.size(), 6u) << TwinsDot;
  EXPECT_EQ(ClockNodes.size(), 2u) << TwinsDot;
  // Each is shown as the names read, control characters as '?'.
  size_t Clacks = 0;
  for (const auto& [Node, Data] : T.Nodes)
    if (Data.Clusters.empty()) {
      // Outside a cluster the node's own label has to carry the whole name, component and pin.
      EXPECT_NE(Data.Attributes.find("label=\"Clack?.Output\""), std::string::npos)
          << Data.Attributes;
      ++Clacks;
    }
  EXPECT_EQ(Clacks, 2u) << TwinsDot;

  // Braces, quotes and backslashes of names stay inside the graph's strings.
  const std::string OddDot =
      LinkGraphDot(FromText("object Form1: i'T}Form'\n"
                            "  object i'C{1': i'T\"C\\'\n"
                            "  end\n"
                            "  object Label1: TSTestLabelComponent\n"
                            "    Input.SourcePin = i'C{1.O}ut'\n"
                            "  end\n"
                            "end\n"));
  const TDotGraph Braces(OddDot);
  EXPECT_EQ(Braces.Depth, 0) << OddDot;
  EXPECT_EQ(Braces.Edges.count({"C{1.O}ut", "Label1.Input"}), 1u) << OddDot;
  EXPECT_EQ(Braces.ClusterOf("C{1.O}ut"), "C{1: T\\\"C\\\\") << OddDot;

  // Pin lists: nil links nothing; a sink's source name and a source's sink names per position.
  const TOutline P = FromText(Head +
                              "  end\n"
                              "  object Bank2: TPinBankComponent\n"
                              "    Pins.Pins = (\n"
                              "      nil\n"
                              "      Sinks\n"
                              "      (\n"
                              "        Label1.Input\n"
                              "        Labl1.Input)\n"
                              "      Bank1.Pins._Pin1)\n"
                              "  end\n"
                              "end\n");
  // The nil at position 0 gives no link but keeps its place in the count, so the list of sinks
  // belongs to _Pin1 and gives two links, and the last name belongs to _Pin2 and gives the third.
  ASSERT_EQ(P.Links.size(), 3u);
  EXPECT_EQ(P.Links[0].SourcePin(), "Bank2.Pins._Pin1");
  EXPECT_EQ(P.Links[0].SinkPin(), "Label1.Input");
  EXPECT_EQ(P.Links[1].SinkPin(), "Labl1.Input");
  EXPECT_EQ(P.Links[1].Match, TNameMatch::NoComponent);
  // A single name in the list is the source of the pin at that position, so here the bank's own
  // pin is the sink.
  EXPECT_EQ(P.Links[2].SourcePin(), "Bank1.Pins._Pin1");
  EXPECT_EQ(P.Links[2].SinkPin(), "Bank2.Pins._Pin2");

  // In the graph the unmatched name stands outside every component, dashed and red.
  const TDotGraph G(LinkGraphDot(P));
  EXPECT_EQ(G.Depth, 0);
  // The empty text stands for a node outside all clusters. The line below makes sure that the node
  // exists at all.
  EXPECT_EQ(G.ClusterOf("Labl1.Input"), "");
  EXPECT_EQ(G.Nodes.count("Labl1.Input"), 1u);
  EXPECT_EQ((G.Edges.at({"Bank2.Pins._Pin1", "Labl1.Input"})), "style=dashed, color=red");
  // No label function was passed to LinkGraphDot, so an edge that matches carries no attributes.
  EXPECT_EQ((G.Edges.at({"Bank2.Pins._Pin1", "Label1.Input"})), "");
  EXPECT_EQ(G.ClusterOf("Bank1.Pins._Pin1"), "Bank1: TPinBankComponent");
}

// The library, reading the form, links a stored name exactly when the outline finds it names a
// component's pin; the other kinds of name stay unresolved there too.
TEST(FormOutlineTest, TheOutlineMatchesTheNamesThatTheLibraryLinks) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit};
  plexa::RegisterTestComponents();
  // Declared before the scope that installs it, so that it outlives its use. The forms created
  // below are real ones, but need no display.
  cp::THeadlessWidgetSet WS;
  cp::TWidgetSetScope Installed{WS};
  const std::pair<const char*, TNameMatch> Cases[] = {
      {"Clock1.Output", TNameMatch::Component}, {"Clokc1.Output", TNameMatch::NoComponent},
      {"Clock1", TNameMatch::NoPinPart},        {"Clock1.", TNameMatch::NoPinPart},
      {"Form1", TNameMatch::TheForm},           {"Form1.Clock1.Output", TNameMatch::OwnRoot},
      {"Form1.Output", TNameMatch::TheForm},    {"Form2.Clock1.Output", TNameMatch::OtherRoot},
  };
  for (const auto& [Stored, Match] : Cases) {
    SCOPED_TRACE(Stored);
    // The root is a TForm here, the class of the instance that the description is read into.
    const std::string Text = std::string(
                                 "object Form1: TForm\n"
                                 "  object Clock1: TSTestClockComponent\n"
                                 "  end\n"
                                 "  object Label1: TSTestLabelComponent\n"
                                 "    Input.SourcePin = ") +
                             Stored + "\n  end\nend\n";
    const TOutline O = FromText(Text);
    ASSERT_EQ(O.Links.size(), 1u);
    EXPECT_EQ(O.Links[0].Match, Match);
    auto* F = cp::TCustomForm::CreateNew<cp::TForm>(cp::Application);
    // The same text goes through the library's own reader, so both answers are about one
    // description.
    cp::ReadComponentFromBytes(F, cp::ObjectTextToBinary(Text));
    auto* Label = dynamic_cast<plexa::TSTestLabelComponent*>(F->FindComponent("Label1"));
    ASSERT_NE(Label, nullptr);
    // Done before the check, so that a link still pending after the read is judged by its final
    // state.
    plexa::ResolvePendingLinks(F);
    // Both directions count: a matched name must be connected, and each other kind must not be.
    EXPECT_EQ(Label->Input()->IsConnected(), O.Links[0].Match == TNameMatch::Component);
    // Freed in each round, as a Form1 left over from an earlier one could be taken for another
    // root and answer a name such as Form1.Clock1.Output.
    F->Free();
  }
}

// The lookup that FindComponent answers as: the first component of the name, the root left out.
const TOutlineComponent* ScanFor(const TOutline& O, std::string_view Name) {
  // Components[0] is the form itself, so the scan starts at 1.
  for (size_t I = 1; I < O.Components.size(); ++I)
    if (O.Components[I].Name == Name) return &O.Components[I];
  return nullptr;
}

using TLookup = std::function<const TOutlineComponent*(const TOutline&, std::string_view)>;

// Reads random forms (names from a small set, so that some repeat, one is the root's, one is
// nested) and asks Find for every name of the set and a few others; answers the first answer
// that differs from ScanFor's, or the empty text.
std::string CompareWithScan(const TLookup& Find) {
  // The seed is fixed, so each run builds the same forms and a failure can be repeated.
  std::mt19937 Random(7);
  // "A" begins "AB" and "A1", and "a" differs from "A" only in case, so a lookup that compares
  // beginnings or ignores case would give itself away.
  const std::vector<std::string> Names = {"Form1", "A", "B", "C", "AB", "a", "A1", "B2"};
  for (int Round = 0; Round < 200; ++Round) {
    std::string Text = "object Form1: TForm1\n";
    // From 0 to 11 components; with 0 the form has only its root, and no name may be found.
    const int Count = static_cast<int>(Random() % 12);
    for (int I = 0; I < Count; ++I) {
      const std::string& N = Names[Random() % Names.size()];
      // The class carries the component's number, which tells components of the same name apart in
      // the text of a failure.
      Text += "  object " + N + ": T" + std::to_string(I) + "\n";
      if (Random() % 4 == 0)
        Text += "    object " + Names[Random() % Names.size()] + ": TNested\n    end\n";
      Text += "  end\n";
    }
    Text += "end\n";
    const TOutline O = FromText(Text);
    std::vector<std::string> Asked = Names;
    // None of these is the name of a component in the forms, so the answer must be null; the
    // dotted ones check that a path is not taken apart.
    for (const char* Other : {"", "Z", "A.B", "Form1.A"}) Asked.push_back(Other);
    // The answers are compared as pointers, so finding a different component of the same name
    // counts as a difference.
    for (const std::string& N : Asked)
      if (Find(O, N) != ScanFor(O, N)) return "'" + N + "' in\n" + Text;
  }
  return {};
}

TEST(FormOutlineTest, FindingComponentsByTheirIndexAnswersAsAScan) {
  EXPECT_EQ(
      CompareWithScan([](const TOutline& O, std::string_view N) { return O.FindComponent(N); }),
      "");
  // The comparison tells a lookup that answers the last of equal names, or the root.
  EXPECT_NE(CompareWithScan([](const TOutline& O, std::string_view N) {
              // Overwritten at each match, so the last of equal names wins, which the comparison
              // has to notice.
              const TOutlineComponent* Found = nullptr;
              for (size_t I = 1; I < O.Components.size(); ++I)
                if (O.Components[I].Name == N) Found = &O.Components[I];
              return Found;
            }),
            "");
  EXPECT_NE(CompareWithScan([](const TOutline& O, std::string_view N) {
              // Starts at the root, so asking for "Form1" answers the form itself instead of null
              // or a component.
              for (const TOutlineComponent& C : O.Components)
                if (C.Name == N) return &C;
              // The cast gives both returns the same type, which the lambda needs for its result
              // type to be deduced.
              return static_cast<const TOutlineComponent*>(nullptr);
            }),
            "");
  // A copy finds its own components.
  const TOutline O = FromText(DemoForm());
  const TOutline Copy = O;
  // An index holding pointers into the original's list would give an address in O here. The clock
  // is the fourth component, at index 3.
  EXPECT_EQ(Copy.FindComponent("STestClockComponent1"), &Copy.Components[3]);
}

// Puts both fields into one text, so that one comparison covers them; no problem reads " []".
std::string Shown(const TClassProblem& P) {
  return P.Why + " [" + P.Tag + "]";
}

using TAnswer = std::function<std::string(const std::string&, const std::string&,
                                          const std::string&, const std::string&)>;

// Asks Kept and a labeler made afresh for each question the same random questions about the
// test components' pins (known and unknown classes and pins), Label and Check alike; answers
// the first that differ, or the empty text.
std::string CompareWithFreshLabelers(const TAnswer& KeptLabel, const TAnswer& KeptCheck) {
  // A fixed seed again, for the same questions in each run.
  std::mt19937 Random(11);
  const std::vector<std::string> Classes = {"TSTestClockComponent", "TSTestLabelComponent",
                                            "TSTestProgressComponent", "TNoSuchClass"};
  const std::vector<std::string> Pins = {"Output", "Input", "Caption", ""};
  // There are 4 * 4 * 4 * 4 = 256 different questions, so among 300 at least 44 are repeats and
  // must be answered from what was kept.
  for (int I = 0; I < 300; ++I) {
    const std::string& A = Classes[Random() % Classes.size()];
    const std::string& B = Pins[Random() % Pins.size()];
    const std::string& C = Classes[Random() % Classes.size()];
    const std::string& D = Pins[Random() % Pins.size()];
    TClassStreamLabeler Fresh;
    const std::string Label = Fresh.Label(A, B, C, D);
    if (KeptLabel(A, B, C, D) != Label) return "Label " + A + "." + B + " -> " + C + "." + D;
    // A second new labeler, so that Check does not start with the samples that Label has just
    // created.
    TClassStreamLabeler Fresh2;
    const std::string Problem = Shown(Fresh2.Check(A, B, C, D));
    if (KeptCheck(A, B, C, D) != Problem) return "Check " + A + "." + B + " -> " + C + "." + D;
  }
  return {};
}

TEST(FormOutlineTest, ALabelersKeptAnswersAreTheAnswersOfAFreshOne) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit};
  plexa::RegisterTestComponents();
  // One labeler serves all the questions. It is declared after the units, so its samples are freed
  // before they end.
  TClassStreamLabeler Kept;
  EXPECT_EQ(CompareWithFreshLabelers(
                [&](auto& A, auto& B, auto& C, auto& D) { return Kept.Label(A, B, C, D); },
                [&](auto& A, auto& B, auto& C, auto& D) { return Shown(Kept.Check(A, B, C, D)); }),
            "");
  // The comparison tells answers kept by the classes alone.
  std::map<std::pair<std::string, std::string>, std::string> ByClasses;
  // A cache that is wrong on purpose: its key leaves out the pins, so Output to Input and Input to
  // Input between the same two classes share whichever answer came first. If the comparison let
  // this pass, the check above would prove nothing.
  auto KeptByClasses = [&](auto& A, auto& B, auto& C, auto& D) {
    auto It = ByClasses.find({A, C});
    if (It == ByClasses.end())
      It = ByClasses.emplace(std::pair(A, C), Shown(Kept.Check(A, B, C, D))).first;
    return It->second;
  };
  EXPECT_NE(CompareWithFreshLabelers(
                [&](auto& A, auto& B, auto& C, auto& D) { return Kept.Label(A, B, C, D); },
                KeptByClasses),
            "");
}

// No stream name is registered in this test, which is what makes the GUID appear in the first
// label.
TEST(FormOutlineTest, LabelsOnlyWhereBothClassesAndPinsAreKnown) {
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit};
  plexa::RegisterTestComponents();
  TClassStreamLabeler L;
  // Without a registered name the stream type shows as its GUID.
  EXPECT_EQ(L.Label("TSTestClockComponent", "Output", "TSTestLabelComponent", "Input"),
            plexa::IIntegerStream::IID.ToString());
  EXPECT_EQ(L.Label("TSTestClockComponent", "Output", "TNoSuchClass", "Input"), "");
  EXPECT_EQ(L.Label("TSTestClockComponent", "Output", "TSTestLabelComponent", "Caption"), "");
  // Label does not ask which kind of pin stands at which end, so an output named as the sink just
  // has no type in common. Check gives the more exact reason for the same link, "not a sink pin",
  // in the last case below.
  EXPECT_EQ(L.Label("TSTestClockComponent", "Output", "TSTestClockComponent", "Output"),
            "no common stream type");

  // Links that the classes could never make, with the tag that the listing gives them.
  struct {
    // Problem and Tag are empty both for a link that can be made and for one with an unknown
    // class, about which nothing can be told.
    const char *SourceClass, *SourcePin, *SinkClass, *SinkPin, *Problem, *Tag;
  } Cases[] = {
      {"TSTestClockComponent", "Output", "TSTestProgressComponent", "Input", "", ""},
      {"TSTestClockComponent", "Output", "TNoSuchClass", "Input", "", ""},
      {"TSTestClockComponent", "Outptu", "TSTestLabelComponent", "Input",
       "TSTestClockComponent publishes no pin Outptu", "no such pin"},
      {"TSTestClockComponent", "Output", "TSTestLabelComponent", "Caption",
       "TSTestLabelComponent publishes no pin Caption", "no such pin"},
      {"TSTestLabelComponent", "Input", "TSTestProgressComponent", "Input",
       "Input of TSTestLabelComponent is not a source pin", "not a source pin"},
      {"TSTestClockComponent", "Output", "TSTestClockComponent", "Output",
       "Output of TSTestClockComponent is not a sink pin", "not a sink pin"},
  };
  for (const auto& C : Cases) {
    // One labeler answers all the cases, and the reference points to the answer it keeps, so no
    // copy is needed.
    const TClassProblem& P = L.Check(C.SourceClass, C.SourcePin, C.SinkClass, C.SinkPin);
    EXPECT_EQ(P.Why, C.Problem) << C.SourcePin << " -> " << C.SinkPin;
    EXPECT_EQ(P.Tag, C.Tag) << C.SourcePin << " -> " << C.SinkPin;
  }
}

}  // namespace
}  // namespace formconv
