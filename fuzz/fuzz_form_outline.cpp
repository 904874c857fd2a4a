// formconv's outline of a description (--links, --graph), from the bytes of a description as
// formconv takes them: binary when they start with the signature, else text. A description that
// is read gives a listing and a DOT graph without control characters; the graph has one node per
// pin named and one edge per pair of pins linked, each inside braces that close; the outline of
// the description's other format is the same; and the outline is read exactly when the
// description converts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <plexa/pins/PlexaPins.h>
#include <plexa/pins/tests/DotGraph.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/testcomponents/STestComponent.h>

#include "tools/formconv/FormOutline.h"
#include "tools/formconv/StreamLabels.h"

#include "DotCheck.h"

namespace {

using fuzz_dot::Balanced;
using fuzz_dot::HasControl;

[[noreturn]] void Fault(const char* What) {
  std::fprintf(stderr, "fault: %s\n", What);
  std::abort();
}

// The framework as formconv starts it for --links and --graph.
struct TClasses {
  TClasses() {
    plexa::RegisterTestComponents();
    plexa::RegisterStreamName(plexa::IIntegerStream::IID, "IIntegerStream");
    plexa::RegisterStreamName(plexa::IFloatStream::IID, "IFloatStream");
  }
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit};
};

// What an outline says, places left out: they differ between the formats.
using TShape = std::tuple<std::vector<std::tuple<std::string, std::string, int32_t>>,
                          std::vector<std::tuple<std::string, std::string, bool, std::string,
                                                 formconv::TNameMatch, int32_t, int32_t>>>;
TShape Shape(const formconv::TOutline& O) {
  TShape S;
  for (const formconv::TOutlineComponent& C : O.Components)
    std::get<0>(S).emplace_back(C.Name, C.ClassName, C.Depth);
  for (const formconv::TStoredLink& L : O.Links)
    std::get<1>(S).emplace_back(L.Holder, L.HolderPin, L.HolderIsSink, L.Name, L.Match,
                                L.HolderComponent, L.NameComponent);
  return S;
}

bool Outlined(std::span<const uint8_t> Bytes, formconv::TOutline& O) {
  try {
    O = formconv::ReadOutline(Bytes);
    return true;
  } catch (const cp::Exception&) {
    return false;
  }
}

// The DOT identifier of a pin's path, as TDotGraph gives it back: between its quotes, with
// quotes and backslashes escaped and control characters as \xHH.
std::string DotId(std::string_view S) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string R;
  for (char C : S) {
    const auto U = static_cast<unsigned char>(C);
    if (U < 32 || U == 127) {
      R += "\\x";
      R += Digits[U >> 4];
      R += Digits[U & 15];
    } else {
      if (C == '"' || C == '\\') R += '\\';
      R += C;
    }
  }
  return R;
}

void CheckGraph(const formconv::TOutline& O, const std::string& Dot) {
  if (HasControl(Dot)) Fault("a control character in the graph");
  if (!Balanced(Dot)) Fault("the graph's strings or braces do not close");
  const plexa::test::TDotGraph G(Dot);
  if (G.Depth != 0) Fault("the graph's lines do not close its braces");
  std::set<std::string> Pins;
  std::set<std::pair<std::string, std::string>> Edges;
  for (const formconv::TStoredLink& L : O.Links) {
    Pins.insert(DotId(L.SourcePin()));
    Pins.insert(DotId(L.SinkPin()));
    Edges.emplace(DotId(L.SourcePin()), DotId(L.SinkPin()));
  }
  std::set<std::string> Nodes;
  for (const auto& [Id, Node] : G.Nodes) Nodes.insert(Id);
  if (Nodes != Pins) Fault("the graph's nodes are not the pins named");
  std::set<std::pair<std::string, std::string>> Drawn;
  for (const auto& [Edge, Attributes] : G.Edges) Drawn.insert(Edge);
  if (Drawn != Edges) Fault("the graph's edges are not the links stored");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TClasses* Classes = new TClasses;  // up for the whole run
  (void)Classes;
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  const bool Binary = Input.starts_with("TPF0");

  formconv::TOutline O;
  std::vector<uint8_t> Bytes;
  if (Binary) {
    Bytes.assign(Data, Data + Size);
    // The outline is read exactly when the description converts to text.
    std::string Text;
    bool Converts = true;
    try {
      Text = cp::ObjectBinaryToText(Bytes);
    } catch (const cp::Exception&) {
      Converts = false;
    }
    if (Outlined(Bytes, O) != Converts)
      Fault(Converts ? "a description that converts gives no outline"
                     : "a description that does not convert gives an outline");
    if (!Converts) return 0;
    formconv::TOutline FromText;
    if (!Outlined(cp::ObjectTextToBinary(Text), FromText) || Shape(FromText) != Shape(O))
      Fault("the outline of the text differs");
  } else {
    cp::TTextMap Map(Input);
    try {
      Bytes = cp::ObjectTextToBinary(Input, Map);
      O = formconv::ReadOutline(Bytes, &Map);
    } catch (const cp::Exception&) {
      return 0;
    }
    formconv::TOutline FromBinary;
    if (!Outlined(Bytes, FromBinary) || Shape(FromBinary) != Shape(O))
      Fault("the outline of the binary differs");
    for (const formconv::TStoredLink& L : O.Links)
      if (L.Place.Line < 1 || L.Place.Column < 1) Fault("a stored name of a text is not placed");
  }

  // --links: the listing, and a problem told for each name that matches nothing.
  if (HasControl(formconv::OutlineListing(O))) Fault("a control character in the listing");
  formconv::TClassStreamLabeler Labeler;
  for (const formconv::TStoredLink& L : O.Links) {
    (void)formconv::MatchProblem(L);
    const formconv::TOutlineComponent* Ends[2] = {O.SourceComponent(L), O.SinkComponent(L)};
    const std::string* Paths[2] = {&L.SourcePin(), &L.SinkPin()};
    std::string_view Pins[2];
    for (int I = 0; I < 2; ++I) {
      if (!Ends[I]) continue;
      // The component named is the one the pin's path starts with.
      if (!Paths[I]->starts_with(Ends[I]->Name + ".")) Fault("a link's component is not its pin's");
      Pins[I] = std::string_view(*Paths[I]).substr(Ends[I]->Name.size() + 1);
    }
    if (Ends[0] && Ends[1])
      (void)Labeler.Check(Ends[0]->ClassName, Pins[0], Ends[1]->ClassName, Pins[1]);
  }

  // --graph.
  CheckGraph(O, formconv::LinkGraphDot(O, [&Labeler](const std::string& SourceClass,
                                                       const std::string& SourcePin,
                                                       const std::string& SinkClass,
                                                       const std::string& SinkPin) {
               return Labeler.Label(SourceClass, SourcePin, SinkClass, SinkPin);
             }));
  return 0;
}
