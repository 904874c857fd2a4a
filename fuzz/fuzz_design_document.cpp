// The designer's document on any file a user may open: the input is the file, text or binary.
// Opening succeeds or raises EOpenError; an opened form is looked at as the window does, then
// edited: each edit the form offers (move, rename, a property set, a link made and undone, a
// pending name removed or repaired, a pin list's count, a component added and deleted) is made,
// undone and redone. The description kept is always what writing the components gives; a
// refused edit changes nothing, an undo gives back the bytes before the edit and a redo those
// after it; the live link graph is well formed and drawing it changes nothing; what would be
// saved opens again with the same links and pending names, and its save is saved alike; and
// when the document goes, no component and no pending name is left behind.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <plexa/pins/PlexaPins.h>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/testcomponents/STestComponent.h>

#include "tools/designer/model/Document.h"
#include "tools/designer/tests/TestClasses.h"

#include "DotCheck.h"

namespace {

using designer::TDesignDocument;
using designer::TEditResult;
using designer::TOutcome;

[[noreturn]] void Fault(const std::string& What) {
  std::fprintf(stderr, "fault: %s\n", What.c_str());
  std::abort();
}

// The framework as the designer starts it: no widget set, the project's components and the
// designer tests' own registered.
struct TClasses {
  TClasses() {
    plexa::RegisterTestComponents();
    designer::test::RegisterTestClasses();
  }
  cp::TUnitScope Units{&cp::FormsUnit, &plexa::PlexaPinsUnit, &plexa::PlexaBasicStreamTypesUnit,
                       &plexa::STestComponentUnit};
};

void CheckKept(const TDesignDocument& D, const std::string& After) {
  if (D.WriteForm() != D.DescriptionBytes())
    Fault("after " + After + ", the description kept is not what the components write");
}

// Makes the edit; a refused one changes nothing, a done one undoes to the bytes before it and
// redoes to those after it.
template <class F>
void Try(TDesignDocument& D, const std::string& Label, F&& Edit) {
  const std::vector<uint8_t> Before = D.DescriptionBytes();
  const bool CouldUndo = D.CanUndo();
  const TEditResult R = Edit();
  if (R.Outcome != TOutcome::Done) {
    if (D.DescriptionBytes() != Before) Fault(Label + " was not made but changed the form");
    CheckKept(D, Label + " (not made)");
    return;
  }
  CheckKept(D, Label);
  const std::vector<uint8_t> After = D.DescriptionBytes();
  if (After == Before) {
    // Made with no change: nothing to undo.
    if (D.CanUndo() != CouldUndo) Fault(Label + " changed nothing but left a step to undo");
    return;
  }
  if (!D.Undo()) Fault(Label + " cannot be undone");
  if (D.DescriptionBytes() != Before) Fault("undoing " + Label + " does not give the form back");
  CheckKept(D, "undoing " + Label);
  if (!D.Redo()) Fault(Label + " cannot be redone");
  if (D.DescriptionBytes() != After) Fault("redoing " + Label + " does not make it again");
  CheckKept(D, "redoing " + Label);
  if (!D.Undo()) Fault(Label + " cannot be undone after its redo");
}

// A value for the property other than its own, or the empty text.
std::string OtherValue(const designer::TPropertyInfo& P) {
  if (P.Kind == "integer" || P.Kind == "int64") return P.Value == "7" ? "8" : "7";
  if (P.Kind == "boolean") return P.Value == "True" ? "False" : "True";
  if (P.Kind == "string") return P.Value + "x";
  if (P.Kind == "float") return P.Value == "0.5" ? "1.5" : "0.5";
  if (P.Kind == "enumeration" && !P.Choices.empty())
    return P.Choices.back() == P.Value ? P.Choices.front() : P.Choices.back();
  if (P.Kind == "set") return P.Value == "[]" && !P.Choices.empty() ? "[" + P.Choices[0] + "]" : "[]";
  return {};
}

void Edit(TDesignDocument& D) {
  const std::vector<designer::TComponentInfo> Components = D.Components();
  // A few components are enough to meet every kind of edit; a large form is not gone through
  // whole for each input.
  const size_t Some = std::min<size_t>(Components.size(), 3);
  for (size_t I = 0; I < Some; ++I) {
    const std::string Name = Components[I].Name;
    Try(D, "moving " + Name, [&] { return D.Move(Name, 12, 34); });
    Try(D, "renaming " + Name, [&] { return D.Rename(Name, Name + "X", true); });
    size_t Set = 0;
    for (const designer::TPropertyInfo& P : D.Properties(Name)) {
      if (P.ReadOnly || P.Path == "Name") continue;
      const std::string Other = OtherValue(P);
      if (Other.empty()) continue;
      Try(D, "setting " + Name + "." + P.Path, [&] { return D.SetProperty(Name, P.Path, Other); });
      if (++Set == 4) break;
    }
    for (const designer::TPinListInfo& L : Components[I].PinLists)
      Try(D, "counting " + Name + "." + L.Property,
          [&] { return D.SetPinListCount(Name, L.Property, L.Count + 1); });
    for (const designer::TPinInfo& P : Components[I].Pins) {
      const std::vector<std::string> Targets = D.LinkTargets(P.Path);
      if (!Targets.empty()) {
        Try(D, "linking " + P.Path, [&] { return D.Link(P.Path, Targets.front(), true); });
        break;
      }
    }
    Try(D, "deleting " + Name, [&] { return D.DeleteComponent(Name); });
  }
  for (const designer::TLinkInfo& L : D.Links()) {
    Try(D, "unlinking " + L.Sink, [&] { return D.Unlink(L.Sink); });
    break;
  }
  const std::vector<designer::TPendingName> Pending = D.PendingNames();
  for (size_t I = 0; I < std::min<size_t>(Pending.size(), 2); ++I) {
    const plexa::TPXPendingLink& E = Pending[I].Entry;
    Try(D, "removing " + E.AwaitedName,
        [&] { return D.RemovePendingName(E.PinPath, E.AwaitedName); });
    if (const std::vector<std::string> Targets = D.LinkTargets(E.PinPath); !Targets.empty())
      Try(D, "repairing " + E.AwaitedName,
          [&] { return D.RepairPendingName(E.PinPath, E.AwaitedName, Targets.front()); });
  }
  for (const std::string& Class : TDesignDocument::ComponentClasses()) {
    std::string Added;
    Try(D, "adding a " + Class, [&] { return D.AddComponent(Class, 5, 6, &Added); });
  }
}

std::unique_ptr<TDesignDocument> Open(std::string_view Data) {
  try {
    return TDesignDocument::OpenData(Data, "fuzz.dfm");
  } catch (const designer::EOpenError& Error) {
    Fault(std::string("what a save writes does not open: ") + Error.what());
  }
}

// The links of a form, one per line, sorted: what a save keeps whatever order the reading makes
// them in.
std::string Links(const TDesignDocument& D) {
  std::vector<std::string> Lines;
  for (const designer::TLinkInfo& L : D.Links())
    Lines.push_back(L.Source + " -> " + L.Sink + " : " + L.Stream);
  std::sort(Lines.begin(), Lines.end());
  std::string Out;
  for (const std::string& Line : Lines) Out += Line + "\n";
  return Out;
}

// Its pending names as holder and stored name.
std::multiset<std::pair<std::string, std::string>> Pending(const TDesignDocument& D) {
  std::multiset<std::pair<std::string, std::string>> Out;
  for (const designer::TPendingName& P : D.PendingNames())
    Out.emplace(P.Entry.PinPath, P.Entry.AwaitedName);
  return Out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TClasses* Classes = new TClasses;  // up for the whole run
  (void)Classes;
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  const int32_t Before = cp::Application->ComponentCount();
  {
    std::unique_ptr<TDesignDocument> D;
    try {
      D = TDesignDocument::OpenData(Input, "fuzz.dfm");
    } catch (const designer::EOpenError&) {
    }
    if (D) {
      CheckKept(*D, "opening");
      // What the window shows.
      for (const designer::TComponentInfo& C : D->Components()) (void)D->Properties(C.Name);
      (void)D->PendingNames();
      (void)D->NamesASaveWouldDrop();
      (void)D->RunBytes();
      // The live graph of the loaded forms: well formed, and drawing it changes nothing.
      const std::vector<uint8_t> Drawn = D->WriteForm();
      const std::string Live = plexa::LiveLinkGraphDot();
      if (fuzz_dot::HasControl(Live) || !fuzz_dot::Balanced(Live))
        Fault("the live link graph is not well formed:\n" + Live);
      if (D->WriteForm() != Drawn) Fault("drawing the live link graph changed the form");
      Edit(*D);
      // Saving, once the document is closed (another root of the name would be a candidate for
      // its pending names): what would be written opens again, in either format, and would be
      // saved alike.
      // The order of a source's links read back is the order the reading resolves them in
      // (waiting sinks first), which a source's stored list need not follow; the links and the
      // pending names are kept, and what the reading gives is saved alike.
      const std::vector<uint8_t> Saved = D->DescriptionBytes();
      const std::string Text = D->DescriptionText();
      const std::string KeptLinks = Links(*D);
      const auto KeptNames = Pending(*D);
      std::multiset<std::pair<std::string, std::string>> Dropped;
      for (const designer::TDroppedName& N : D->NamesASaveWouldDrop())
        Dropped.emplace(N.HolderPin, N.Name);
      D.reset();
      for (const std::string_view Again :
           {std::string_view(reinterpret_cast<const char*>(Saved.data()), Saved.size()),
            std::string_view(Text)}) {
        std::unique_ptr<TDesignDocument> E = Open(Again);
        if (Links(*E) != KeptLinks) Fault("what a save writes opens with other links");
        // A pending name is kept, or it is one the save would have asked about.
        auto Names = Pending(*E);
        for (const auto& Name : KeptNames)
          if (auto It = Names.find(Name); It != Names.end())
            Names.erase(It);
          else if (!Dropped.count(Name))
            Fault("a save drops the pending name " + Name.second + " of " + Name.first +
                  " without asking");
        if (!Names.empty()) Fault("a save makes the pending name " + Names.begin()->second);
        const std::vector<uint8_t> Second = E->DescriptionBytes();
        E.reset();
        const std::string_view SecondView(reinterpret_cast<const char*>(Second.data()),
                                          Second.size());
        if (Open(SecondView)->DescriptionBytes() != Second)
          Fault("what a second save writes is saved otherwise");
      }
    }
  }
  if (cp::Application->ComponentCount() != Before) Fault("a root is left behind");
  if (!plexa::PendingLinks().empty()) Fault("a pending name is left behind");
  return 0;
}
