#include <plexa/pins/LinkGraph.h>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <plexa/pins/Diagnostics.h>
#include <plexa/pins/Naming.h>
#include <plexa/pins/Pin.h>
#include <plexa/pins/Registries.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/pins/SourcePin.h>
#include <plexa/platform/core/Cast.h>
#include <plexa/platform/core/StringList.h>
#include <plexa/platform/core/Text.h>
#include <plexa/platform/forms/Forms.h>

namespace plexa {

namespace {

// A DOT string showing S. Names may hold any bytes: control characters would act on a terminal
// or break the graph, so they read '?'.
std::string Quoted(std::string_view S) {
  std::string R = "\"";
  for (char C : S) {
    if (cp::IsControlChar(C)) C = '?';
    if (C == '"' || C == '\\') R += '\\';
    R += C;
  }
  return R + '"';
}

// The identifier of a node or cluster named S. Not Quoted(S): names that differ only in their
// control characters, which that shows alike, must stay apart. A control character is written
// as \xHH, which no other name gives, since a backslash of the name is written as two.
std::string Id(std::string_view S) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string R = "\"";
  for (char C : S) {
    if (cp::IsControlChar(C)) {
      const auto U = static_cast<unsigned char>(C);
      R += "\\x";
      R += Digits[U >> 4];
      R += Digits[U & 15];
      continue;
    }
    if (C == '"' || C == '\\') R += '\\';
    R += C;
  }
  return R + '"';
}

std::string_view FirstSegment(std::string_view Path) {
  return Path.substr(0, Path.find('.'));
}

struct TStringHash : std::hash<std::string_view> {
  using is_transparent = void;
};
using TNameIndex = std::unordered_map<std::string, int32_t, TStringHash, std::equal_to<>>;

class TDotWriter {
 public:
  explicit TDotWriter(const TPXLinkGraph& Graph) : FGraph(Graph), FSingle(Graph.Roots.size() == 1) {
    IndexRoots();
    for (size_t R = 0; R < Graph.Roots.size(); ++R)
      for (const TPXLinkGraphLink& L : Graph.Roots[R].Links) AddLink(static_cast<int32_t>(R), L);
  }

  std::string Dot() const {
    std::string S;
    if (FSingle) {
      const TPXLinkGraphRoot& R = FGraph.Roots[0];
      S = "digraph " + Quoted(R.Name) + " {\n";
      S += "  rankdir=LR;\n";
      S += "  graph [fontname=\"Helvetica\", labelloc=t, label=" +
           Quoted(R.Name + ": " + R.ClassName) + "];\n";
    } else {
      S = "digraph \"links\" {\n";
      S += "  rankdir=LR;\n";
    }
    S += "  node [shape=box, style=rounded, fontname=\"Helvetica\"];\n";
    S += "  edge [fontname=\"Helvetica\", fontsize=10];\n";
    if (FSingle) {
      WriteRoot(S, 0, "  ");
    } else {
      for (size_t R = 0; R < FGraph.Roots.size(); ++R) {
        if (!FRoots[R].HasNodes) continue;
        const TPXLinkGraphRoot& Root = FGraph.Roots[R];
        S += "  subgraph " + Id("cluster_" + FRoots[R].Key) + " {\n";
        S += "    label=" +
             Quoted((Root.Name.empty() ? "(unnamed)" : Root.Name) + ": " + Root.ClassName) + ";\n";
        WriteRoot(S, static_cast<int32_t>(R), "    ");
        S += "  }\n";
      }
      WriteLoose(S, -1, "  ");
    }
    for (const TEdge& E : FEdges) {
      std::string Attr;
      switch (E.Link->State) {
        case TPXLinkGraphState::Unmatched:
          Attr = "style=dashed, color=red";
          break;
        case TPXLinkGraphState::Waiting:
          Attr = "style=dashed";
          break;
        case TPXLinkGraphState::Linked:
          if (!E.Link->Label.empty()) Attr = "label=" + Quoted(E.Link->Label);
          break;
      }
      S += "  ";
      S += FNodes[E.From].Id;
      S += " -> ";
      S += FNodes[E.To].Id;
      if (!Attr.empty()) S += " [" + Attr + "]";
      S += ";\n";
    }
    S += "}\n";
    return S;
  }

 private:
  struct TNode {
    std::string Key;    // the node's identity: its path, qualified with its root's when several
    std::string Id;     // Key as DOT writes it
    std::string Text;   // what it shows: the path below its component, or the whole name
    int32_t Root = -1;  // the root it is drawn in; -1: outside every root
    int32_t Component = -1;  // the component it is drawn in (the first of its name); -1: none
    bool Bad = false;        // a name that matches no pin
  };
  struct TEdge {
    size_t From, To;
    const TPXLinkGraphLink* Link;  // the first that holds it
  };
  struct TRootIndex {
    std::string Key;  // the prefix of its nodes' keys when there are several roots
    TNameIndex Components;
    std::vector<int32_t> FirstOfName;         // per component
    std::vector<std::vector<size_t>> PinsOf;  // per component: its nodes, in order
    bool HasNodes = false;
  };
  struct TPairHash {
    size_t operator()(const std::pair<size_t, size_t>& P) const {
      return std::hash<size_t>()(P.first) * 31 + std::hash<size_t>()(P.second);
    }
  };

  void IndexRoots() {
    FRoots.resize(FGraph.Roots.size());
    for (size_t R = 0; R < FGraph.Roots.size(); ++R) {
      const TPXLinkGraphRoot& Root = FGraph.Roots[R];
      TRootIndex& X = FRoots[R];
      X.Components.reserve(Root.Components.size());
      X.FirstOfName.resize(Root.Components.size());
      X.PinsOf.resize(Root.Components.size());
      for (size_t C = 0; C < Root.Components.size(); ++C)
        X.FirstOfName[C] =
            X.Components.emplace(Root.Components[C].Name, static_cast<int32_t>(C)).first->second;
      // Roots are named by their names; one that has none, or a name taken already, by its place.
      const bool Taken = Root.Name.empty() || FRootByName.count(Root.Name) > 0;
      X.Key = Taken ? Root.Name + "#" + std::to_string(R + 1) : Root.Name;
      if (!Root.Name.empty()) FRootByName.emplace(Root.Name, static_cast<int32_t>(R));
    }
  }

  void AddLink(int32_t R, const TPXLinkGraphLink& L) {
    const size_t Holder = NodeFor(R, L.Holder, false, false);
    const size_t Far = NodeFor(R, L.Far, L.FarInOtherRoot, L.State == TPXLinkGraphState::Unmatched);
    const std::pair<size_t, size_t> Edge =
        L.HolderIsSink ? std::pair(Far, Holder) : std::pair(Holder, Far);
    if (FDrawn.insert(Edge).second) FEdges.push_back({Edge.first, Edge.second, &L});
  }

  // The node of Path as root R names it: the first time, drawn in the component that its first
  // part names (unless it is a name that matches no pin), or else on its own.
  size_t NodeFor(int32_t R, const std::string& Path, bool Qualified, bool Bad) {
    int32_t In = R;
    std::string_view Within = Path;
    if (!FSingle && Qualified) {
      // "Form2.Clock1.Output": a pin of the root named Form2, if it is loaded.
      auto It = FRootByName.find(FirstSegment(Path));
      if (It != FRootByName.end() && Path.find('.') != std::string::npos) {
        In = It->second;
        Within.remove_prefix(It->first.size() + 1);
      } else {
        In = -1;
      }
    }
    // Most paths come again and again: one lookup, and no copy, for those.
    if (FSingle || In < 0) {
      if (auto It = FNodeOf.find(std::string_view(Path)); It != FNodeOf.end()) return It->second;
    }
    std::string Key = FSingle || In < 0 ? Path : FRoots[In].Key + "." + std::string(Within);
    auto [It, Added] = FNodeOf.emplace(std::move(Key), static_cast<int32_t>(FNodes.size()));
    if (!Added) return static_cast<size_t>(It->second);
    TNode N;
    N.Key = It->first;
    N.Id = Id(N.Key);
    N.Root = In;
    N.Bad = Bad;
    if (In >= 0) {
      FRoots[In].HasNodes = true;
      const size_t Dot = Within.find('.');
      // An unnamed component is no one's candidate: its pins are drawn on their own.
      if (!Bad && Dot != std::string_view::npos && Dot > 0) {
        auto C = FRoots[In].Components.find(Within.substr(0, Dot));
        if (C != FRoots[In].Components.end()) N.Component = C->second;
      }
    }
    if (N.Component >= 0) {
      N.Text = Within.substr(FGraph.Roots[In].Components[N.Component].Name.size() + 1);
      FRoots[In].PinsOf[N.Component].push_back(FNodes.size());
    } else {
      N.Text = Within;
      FLoose.push_back(FNodes.size());
    }
    FNodes.push_back(std::move(N));
    return static_cast<size_t>(It->second);
  }

  void WriteRoot(std::string& S, int32_t R, const std::string& Indent) const {
    const TPXLinkGraphRoot& Root = FGraph.Roots[R];
    const TRootIndex& X = FRoots[R];
    // Every component that has pins to draw, in the root's order (a second of a name again).
    for (size_t C = 0; C < Root.Components.size(); ++C) {
      const std::vector<size_t>& Pins = X.PinsOf[X.FirstOfName[C]];
      if (Pins.empty()) continue;
      const TPXLinkGraphComponent& K = Root.Components[C];
      S += Indent + "subgraph " + Id("cluster_" + (FSingle ? K.Name : X.Key + "." + K.Name)) +
           " {\n";
      S += Indent + "  label=" + Quoted(K.Name + ": " + K.ClassName) + ";\n";
      for (size_t P : Pins)
        S += Indent + "  " + FNodes[P].Id + " [label=" + Quoted(FNodes[P].Text) + "];\n";
      S += Indent + "}\n";
    }
    WriteLoose(S, FSingle ? -2 : R, Indent);
  }

  // The nodes of no component in root R (-1: of no root; -2: all).
  void WriteLoose(std::string& S, int32_t R, const std::string& Indent) const {
    for (size_t P : FLoose) {
      const TNode& N = FNodes[P];
      if (R != -2 && N.Root != R) continue;
      // Drawn with its identifier, unless that differs from what it shows.
      const std::string Label = N.Id == Quoted(N.Text) ? "" : ", label=" + Quoted(N.Text);
      S += Indent + N.Id +
           (N.Bad ? " [style=\"rounded,dashed\", color=red, fontcolor=red"
                  : " [style=\"rounded,dashed\"") +
           Label + "];\n";
    }
  }

  const TPXLinkGraph& FGraph;
  const bool FSingle;
  std::vector<TRootIndex> FRoots;
  TNameIndex FRootByName;  // the first root of each name
  std::vector<TNode> FNodes;
  TNameIndex FNodeOf;  // the position in FNodes
  std::vector<size_t> FLoose;
  std::vector<TEdge> FEdges;
  std::unordered_set<std::pair<size_t, size_t>, TPairHash> FDrawn;
};

struct TListedPin {
  std::string Path;
  TPXPin* Pin;
};

// The pins of C and of the components it owns, depth first, each by the path its root's
// candidates give it; the components go to Components.
void ListPins(cp::TComponent* C, std::vector<TListedPin>& Pins,
              std::vector<TPXLinkGraphComponent>& Components) {
  cp::TStringList Entries;
  ListPinProperties(C, "TPXPin", Entries, true);
  for (int32_t E = 0; E < Entries.Count(); ++E)
    if (auto* P = cp::CachedCast<TPXPin>(Entries.Objects(E)))
      Pins.push_back({C->Name() + "." + Entries.Strings(E), P});
  for (int32_t I = 0; I < C->ComponentCount(); ++I) {
    cp::TComponent* Child = C->Components(I);
    Components.push_back({Child->Name(), Child->ClassName()});
    ListPins(Child, Pins, Components);
  }
}

// The path of P as a pin of Root names it; qualified when P is on another root.
std::string PathFrom(cp::TComponent* Root, TPXPin* P, bool& OtherRoot) {
  cp::TComponent* Owner = P->OwnerComponent;
  OtherRoot = false;
  if (!Owner) return "(pin of no component)";
  cp::TComponent* Its = RootOwner(Owner);
  OtherRoot = Its != Root;
  std::string Path = PinPathName(P, ".", OtherRoot, true);
  if (Path.empty())
    Path = (OtherRoot ? Its->Name() + "." : std::string()) + Owner->Name() + ".(unpublished pin)";
  return Path;
}

}  // namespace

std::string LinkGraphDot(const TPXLinkGraph& Graph) {
  return TDotWriter(Graph).Dot();
}

std::string StreamTypeLabel(TPXPin* Source, TPXPin* Sink) {
  if (!Source || !Sink) return {};
  TPinWatch Watch(Source, Sink);
  for (int32_t I = 0; I < Source->StreamTypes->Count(); ++I) {
    const cp::TGUID Type = Source->StreamTypes->StreamTypeAt(I);
    const bool Supported = TPXPin::Supports(Sink, Type);
    if (!Watch.Alive()) return {};
    if (Supported) {
      std::string Name = LookupStreamName(Type);
      return Name.empty() ? Type.ToString() : Name;
    }
  }
  return "no common stream type";
}

TPXLinkGraphRoot LiveLinkGraph(cp::TComponent* Root) {
  TPXLinkGraphRoot G;
  if (!Root) return G;
  G.Name = Root->Name();
  G.ClassName = Root->ClassName();
  std::vector<TListedPin> Pins;
  ListPins(Root, Pins, G.Components);

  // The live links, read from the pins without a resolution pass.
  std::unordered_set<const TPXPin*> Listed;
  for (const TListedPin& P : Pins) Listed.insert(P.Pin);
  struct TEnds {
    TPXPin *Source, *Sink;
  };
  std::vector<TEnds> Ends;
  auto Add = [&](const std::string& Holder, TPXPin* Far, bool HolderIsSink, TEnds E) {
    TPXLinkGraphLink& L = G.Links.emplace_back();
    L.Holder = Holder;
    L.Far = PathFrom(Root, Far, L.FarInOtherRoot);
    L.HolderIsSink = HolderIsSink;
    Ends.push_back(E);
  };
  for (const TListedPin& P : Pins) {
    if (auto* Sink = cp::CachedCast<TPXSinkPin>(P.Pin); Sink && Sink->SourcePin)
      Add(P.Path, Sink->SourcePin, true, {Sink->SourcePin, Sink});
    if (auto* Source = cp::CachedCast<TPXSourcePin>(P.Pin))
      for (const TSinkLink& L : Source->Links)
        if (!Listed.count(L.Sink)) Add(P.Path, L.Sink, false, {Source, L.Sink});
  }
  // The type queries may free pins: once one is gone, the rest stay unlabelled.
  for (size_t I = 0; I < Ends.size(); ++I) {
    TPinWatch Watch(Ends[I].Source, Ends[I].Sink);
    std::string Label = StreamTypeLabel(Ends[I].Source, Ends[I].Sink);
    if (!Watch.Alive()) break;
    G.Links[I].Label = std::move(Label);
  }

  for (const TPXPendingLink& E : PendingLinks()) {
    if (E.Root != Root) continue;
    TPXLinkGraphLink& L = G.Links.emplace_back();
    if (!E.PinPath.empty())
      L.Holder = E.PinPath;
    else
      L.Holder = (E.Pin && E.Pin->OwnerComponent ? E.Pin->OwnerComponent->Name() : "") +
                 ".(unpublished pin)";
    L.HolderIsSink = E.Kind == TPXPendingKind::Source || E.Kind == TPXPendingKind::PinListSource;
    L.Far = E.AwaitedName;
    if (E.Pin && FindCandidate(E.Pin, nullptr, E.AwaitedName, true)) {
      L.State = TPXLinkGraphState::Waiting;
    } else if (CanResolveNow(E)) {
      L.State = TPXLinkGraphState::Waiting;
      L.FarInOtherRoot = true;
    } else {
      L.State = TPXLinkGraphState::Unmatched;
    }
  }
  return G;
}

TPXLinkGraph LiveLinkGraph() {
  TPXLinkGraph G;
  if (!cp::Screen) return G;
  for (int32_t I = 0; I < cp::Screen->CustomFormCount(); ++I)
    G.Roots.push_back(LiveLinkGraph(cp::Screen->CustomForms(I)));
  for (int32_t I = 0; I < cp::Screen->DataModuleCount(); ++I)
    G.Roots.push_back(LiveLinkGraph(cp::Screen->DataModules(I)));
  return G;
}

std::string LiveLinkGraphDot() {
  return LinkGraphDot(LiveLinkGraph());
}

}  // namespace plexa
