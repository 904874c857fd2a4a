/*
 * Turns a binary form description into a list of components and stored links, then resolves and
 * presents those links. One recursive pass collects both lists, with the links still unresolved,
 * because a link may name a component that comes later. ReadOutline then indexes the component
 * names, finds the positions of both ends of each link and classifies the stored name, in that
 * order, since each step uses the one before. The listing, the problem texts and the graph work
 * from these results and do no lookups by name themselves.
 */
#include "FormOutline.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <utility>

#include <plexa/platform/core/Text.h>
#include <plexa/platform/streaming/Streams.h>

namespace formconv {

namespace {

using cp::TValueType;

// The component part of a path name: up to its first dot.
std::string_view FirstSegment(std::string_view Path) {
  // Without a dot, find answers npos and the whole path is the segment. The result views the
  // caller's text and must not outlive it.
  return Path.substr(0, Path.find('.'));
}

// Walks the object tree once and appends to the outline it was given. Parents are entered before
// their children, so the root is at position 0, which the index and the graph rely on.
class TOutlineReader {
 public:
  TOutlineReader(cp::TReader& R, const cp::TTextMap* Map, TOutline& Out)
      : FR(R), FMap(Map), FOut(Out) {}

  void Object(int32_t Depth) {
    cp::TReader::TObjectHeader H = FR.ReadObjectHeader();
    FOut.Components.push_back({H.Name, H.ClassName, Depth, PlaceAt(H.NameOffset)});
    // Object calls itself for the children and does not restore FHolder afterwards. That holds
    // because an object's properties are read before its children, so none of its links is added
    // once a child has changed FHolder.
    FHolder = static_cast<int32_t>(FOut.Components.size() - 1);
    while (!FR.EndOfList()) Property(H.Name);
    FR.ReadPropertiesEnd();
    while (!FR.EndOfList()) Object(Depth + 1);
    FR.ReadObjectEnd();
  }

 private:
  TPlace PlaceAt(int64_t Offset) const {
    TPlace P;
    P.Offset = Offset;
    // Without a map, Line and Column stay 0, which the listing takes as "no line to show".
    if (FMap) std::tie(P.Line, P.Column) = FMap->PlaceOf(Offset);
    return P;
  }

  // Looks at the type of the next value without consuming it; the caller must then read or skip
  // that value. The constants nil, true, false and null have types of their own, yet are read with
  // ReadIdent like names.
  bool IdentNext() {
    TValueType T = FR.NextValue();
    return T == cp::vaIdent || T == cp::vaNil || T == cp::vaFalse || T == cp::vaTrue ||
           T == cp::vaNull;
  }

  // A stored name of the other end of HolderPin's link; "nil" and the empty name link nothing.
  void Name(const std::string& Holder, const std::string& HolderPin, bool HolderIsSink) {
    // Taken before ReadIdent, which moves the reader on, so that the place is where the name
    // starts.
    const int64_t Offset = FR.Position();
    std::string N = FR.ReadIdent();
    if (N.empty() || N == "nil") return;
    Add(Holder, HolderPin, HolderIsSink, std::move(N), Offset);
  }

  void Add(const std::string& Holder, const std::string& HolderPin, bool HolderIsSink,
           std::string Name, int64_t Offset) {
    // Match and NameComponent keep their defaults here; they mean nothing until ReadOutline has
    // resolved the link.
    TStoredLink& L = FOut.Links.emplace_back();
    L.Holder = Holder;
    L.HolderPin = HolderPin;
    L.HolderIsSink = HolderIsSink;
    L.Name = std::move(Name);
    L.Place = PlaceAt(Offset);
    L.HolderComponent = FHolder;  // for ReadOutline, which looks the holder up
  }

  // Consumes one property, name and value, on each path. A link property whose value has an
  // unexpected type falls through to SkipValue, so the reader still stands at the next property.
  void Property(const std::string& Holder) {
    const std::string Prop = FR.ReadPropName();
    // The last dot parts the link keyword from the pin's path: for Label1, "Input.SourcePin" gives
    // Last "SourcePin" and Pin "Label1.Input". A property without a dot, or with nothing before
    // it, cannot be a link.
    const size_t Dot = Prop.rfind('.');
    if (Dot != std::string::npos && Dot > 0) {
      const std::string Last = Prop.substr(Dot + 1);
      const std::string Pin = Holder + "." + Prop.substr(0, Dot);
      if (cp::SameText(Last, "SourcePin") && IdentNext()) return Name(Holder, Pin, true);
      if (cp::SameText(Last, "SinkPins") && FR.NextValue() == cp::vaList) {
        FR.ReadListBegin();
        while (!FR.EndOfList())
          if (IdentNext())
            Name(Holder, Pin, false);
          else
            FR.SkipValue();
        FR.ReadListEnd();
        return;
      }
      if (cp::SameText(Last, "Pins") && FR.NextValue() == cp::vaList) return PinList(Holder, Pin);
    }
    FR.SkipValue();
  }

  // One element per position: a sink pin's source name, "Sinks" and a list of a source pin's
  // sink names, or nil.
  void PinList(const std::string& Holder, const std::string& List) {
    FR.ReadListBegin();
    // K counts skipped and nil elements too, because the position is what names the pin: if a list
    // of Bank1.Pins starts with nil, the name after it belongs to Bank1.Pins._Pin1.
    for (int32_t K = 0; !FR.EndOfList(); ++K) {
      const std::string Pin = List + "._Pin" + cp::IntToStr(K);
      if (!IdentNext()) {
        FR.SkipValue();
        continue;
      }
      const int64_t Offset = FR.Position();
      const std::string S = FR.ReadIdent();
      // The word and the list after it are two values but one position, so both are consumed in
      // this one turn of the loop. "Sinks" with no list after it is taken as a source's name.
      if (S == "Sinks" && FR.NextValue() == cp::vaList) {
        FR.ReadListBegin();
        while (!FR.EndOfList())
          if (IdentNext())
            Name(Holder, Pin, false);
          else
            FR.SkipValue();
        FR.ReadListEnd();
      } else if (!S.empty() && S != "nil") {
        Add(Holder, Pin, true, S, Offset);
      }
    }
    FR.ReadListEnd();
  }

  cp::TReader& FR;
  const cp::TTextMap* FMap;
  TOutline& FOut;
  int32_t FHolder = -1;  // the position of the object whose properties are read
};

// Classifies the stored name as the pin's own root would look it up: its component part
// among the root's components (the root's own pins are never candidates), the rest as an entry
// of that component's pins. A name with the root's own name in front is looked up there too, as
// a component of that name, and so never resolves.
void Classify(const TOutline& Outline, TStoredLink& L) {
  // Tested first: the text has no dot and would otherwise be taken for the name of a component.
  if (L.Name == "(Disconnected)") {
    L.Match = TNameMatch::Disconnected;
    return;
  }
  const std::string_view Name = L.Name;
  const size_t Dot = Name.find('.');
  const std::string_view First = Name.substr(0, Dot);
  // An empty first part never counts as the root's name, so a root without a name does not claim
  // names such as ".Input".
  const bool OwnName =
      !Outline.Components.empty() && !First.empty() && First == Outline.Components[0].Name;
  // A component that bears the root's name wins over the root here, as it does in the test of
  // NameComponent below.
  if (Dot == std::string_view::npos || Dot + 1 == Name.size()) {
    L.Match = Outline.FindComponent(First) ? TNameMatch::NoPinPart
              : OwnName                    ? TNameMatch::TheForm
                                           : TNameMatch::NoComponent;
    return;
  }
  // ReadOutline must have set NameComponent before this call.
  if (L.NameComponent >= 0) {
    L.Match = TNameMatch::Component;
    return;
  }
  if (OwnName) {
    // Root "." component "." entry, unless no component bears that component part: then a pin
    // of the root itself (its pin lists' entries read root "." list "._Pin" k).
    const std::string_view Rest = Name.substr(Dot + 1);
    const size_t RestDot = Rest.find('.');
    // With the root Form1: "Form1.Clock1.Output" is OwnRoot, whether Clock1 exists or not.
    // "Form1.Input" has no second dot in it and "Form1.Pins._Pin0" is a list entry with no
    // component Pins, so both are TheForm.
    const bool Qualified = RestDot != std::string_view::npos &&
                           (Outline.FindComponent(Rest.substr(0, RestDot)) ||
                            !(Rest.find('.', RestDot + 1) == std::string_view::npos &&
                              Rest.substr(RestDot + 1).starts_with("_Pin")));
    L.Match = Qualified ? TNameMatch::OwnRoot : TNameMatch::TheForm;
    return;
  }
  // "Form2.Clock1.Output" has three segments and is OtherRoot. "Bank1.Pins._Pin0" has three as
  // well, but reads as a list entry of a component that is not there, so it is NoComponent;
  // "Form2.Bank1.Pins._Pin0", with four, is OtherRoot again.
  const size_t Segments = static_cast<size_t>(std::count(Name.begin(), Name.end(), '.')) + 1;
  const bool PinListEntry = Segments == 3 && Name.substr(Name.rfind('.') + 1).starts_with("_Pin");
  L.Match = Segments >= 3 && !PinListEntry ? TNameMatch::OtherRoot : TNameMatch::NoComponent;
}

}  // namespace

// The pointer leads into Components and is lost when that vector grows. The transparent hash lets
// the view be looked up without making a string.
const TOutlineComponent* TOutline::FindComponent(std::string_view Name) const {
  auto It = FByName.find(Name);
  return It == FByName.end() ? nullptr : &Components[It->second];
}

void TOutline::IndexComponents() {
  FByName.clear();
  FByName.reserve(Components.size());
  FFirstOfName.assign(Components.size(), -1);
  // Starts at 1 to leave the root out. emplace keeps an entry that is already there and returns
  // it, so duplicates lead to the first: Form1, A, B, A gives -1, 1, 2, 1.
  for (size_t I = 1; I < Components.size(); ++I)
    FFirstOfName[I] = static_cast<int32_t>(FByName.emplace(Components[I].Name, I).first->second);
}

int32_t TOutline::IndexOf(std::string_view PinPath) const {
  const size_t Dot = PinPath.find('.');
  // A bare component name is no pin path and gives -1, even when such a component exists.
  if (Dot == std::string_view::npos) return -1;
  auto It = FByName.find(PinPath.substr(0, Dot));
  return It == FByName.end() ? -1 : static_cast<int32_t>(It->second);
}

const TOutlineComponent* TOutline::PinComponent(std::string_view PinPath) const {
  return At(IndexOf(PinPath));
}

std::string TOutline::ComponentOf(const std::string& PinPath) const {
  return PinComponent(PinPath) ? std::string(FirstSegment(PinPath)) : std::string();
}

TOutline ReadOutline(std::span<const uint8_t> Bytes, const cp::TTextMap* Map) {
  cp::TSpanStream Stream(Bytes);
  cp::TReader Reader(Stream);
  Reader.SetTextMap(Map);
  TOutline Out;
  Reader.ReadSignature();
  TOutlineReader(Reader, Map, Out).Object(0);
  // Bytes must hold one root object and nothing after it.
  if (Stream.Remaining() > 0)
    Reader.Error("Unexpected data after the end of the description", Reader.Position());
  // Must come before the loop, which uses both the name index and FFirstOfName.
  Out.IndexComponents();
  for (TStoredLink& L : Out.Links) {
    // The holder's pin path starts with the holder's name, unless that holds a dot: the first
    // component of that name, which the index knows, then.
    const int32_t Holder = L.HolderComponent;
    // Replaces the reading position with that of the first component of the same name, as IndexOf
    // would find it, but without a lookup. The root, at 0, goes through IndexOf, which gives -1
    // unless a component shares its name.
    L.HolderComponent = Holder > 0 && L.Holder.find('.') == std::string::npos
                            ? Out.FFirstOfName[static_cast<size_t>(Holder)]
                            : Out.IndexOf(L.HolderPin);
    L.NameComponent = Out.IndexOf(L.Name);
    // Needs the NameComponent set just above.
    Classify(Out, L);
  }
  return Out;
}

std::string MatchProblem(const TStoredLink& L) {
  const std::string_view Name = L.Name;
  const std::string C(FirstSegment(Name));
  const std::string Names = L.HolderPin + " names " + L.Name + ", but ";
  // There is no default, so compilers that check switches over enums can point out a value added
  // to TNameMatch and not handled here.
  switch (L.Match) {
    case TNameMatch::Disconnected:
      return L.HolderPin +
             " stores (Disconnected), which names no pin: its link was unresolved "
             "when the form was written";
    case TNameMatch::NoComponent:
      return Names + "the form has no component " + C +
             (Name.find('.') == std::string_view::npos ? ", and a pin's name reads Component.Pin"
                                                       : "");
    case TNameMatch::NoPinPart:
      return Names + C + " names a component, not a pin: write Component.Pin";
    // An OwnRoot name has a dot after its first part, so the cut below stays in range:
    // "Form1.Clock1.Output" is shown as "Clock1.Output".
    case TNameMatch::OwnRoot:
      return Names + C +
             " is the form itself: its own links name its pins without the form's name (" +
             L.Name.substr(C.size() + 1) +
             "), and a name with it is looked up only among the pins of other roots";
    case TNameMatch::TheForm:
      return Names + C +
             " is the form itself, whose own pins a read never looks among: a stored link names "
             "a pin of one of its components, Component.Pin";
    case TNameMatch::Component:
    case TNameMatch::OtherRoot:
      break;
  }
  return {};
}

// The views are of string literals, so callers may keep them.
std::string_view MatchTag(TNameMatch Match) {
  switch (Match) {
    case TNameMatch::Component:
      break;
    case TNameMatch::OtherRoot:
      return "a pin of another root";
    case TNameMatch::Disconnected:
      return "names no pin";
    case TNameMatch::NoComponent:
      return "no such component";
    case TNameMatch::NoPinPart:
      return "no pin part";
    case TNameMatch::OwnRoot:
      return "the form's own name in front";
    case TNameMatch::TheForm:
      return "the form itself";
  }
  return {};
}

std::string OutlineListing(const TOutline& Outline, std::span<const std::string> Tags) {
  // Appended piece by piece: a form may hold many thousands of links. Names may hold any bytes:
  // control characters would act on a terminal.
  auto Append = [](std::string& S, const std::string& Name) {
    // Masks just the part appended now; S may already be long, and its own line breaks must stay.
    const size_t From = S.size();
    S += Name;
    cp::MaskControlChars(S, From);
  };
  std::string S = "Components:\n";
  for (const TOutlineComponent& C : Outline.Components) {
    // The root is indented by 2 spaces, an object at depth 2 by 6.
    S.append(2 + 2 * static_cast<size_t>(C.Depth), ' ');
    if (C.Name.empty())
      S += "(unnamed)";
    else
      Append(S, C.Name);
    S += ": ";
    Append(S, C.ClassName);
    S += '\n';
  }
  S += "Links (source -> sink):\n";
  if (Outline.Links.empty()) S += "  none\n";
  for (size_t I = 0; I < Outline.Links.size(); ++I) {
    const TStoredLink& L = Outline.Links[I];
    S += "  ";
    Append(S, L.SourcePin());
    S += " -> ";
    Append(S, L.SinkPin());
    S += L.HolderIsSink ? "  (stored by the sink" : "  (stored by the source";
    if (L.Place.Line > 0) {
      // An int32_t has at most 10 digits, so to_chars cannot run out of room and its result needs
      // no check.
      char Digits[16];
      S += ", line ";
      S.append(Digits, std::to_chars(Digits, Digits + sizeof Digits, L.Place.Line).ptr);
    }
    S += ")";
    // Tags run parallel to Links. An empty entry suppresses the tag, while links past the end of
    // Tags fall back to the one of their match.
    const std::string_view Tag = I < Tags.size() ? std::string_view(Tags[I]) : MatchTag(L.Match);
    if (!Tag.empty()) {
      S += "  [";
      S += Tag;
      S += ']';
    }
    S += "\n";
  }
  return S;
}

plexa::TPXLinkGraph OutlineGraph(const TOutline& Outline, const TStreamLabeler& Labeler) {
  plexa::TPXLinkGraph G;
  // Without a root there is nothing to draw; the graph then has no roots at all.
  if (Outline.Components.empty()) return G;
  plexa::TPXLinkGraphRoot& Root = G.Roots.emplace_back();
  Root.Name = Outline.Components[0].Name;
  Root.ClassName = Outline.Components[0].ClassName;
  Root.Components.reserve(Outline.Components.size());
  // Position 0 is the root, which is already described by Root itself.
  for (size_t I = 1; I < Outline.Components.size(); ++I)
    Root.Components.push_back({Outline.Components[I].Name, Outline.Components[I].ClassName});
  Root.Links.reserve(Outline.Links.size());
  for (const TStoredLink& L : Outline.Links) {
    plexa::TPXLinkGraphLink& K = Root.Links.emplace_back();
    K.Holder = L.HolderPin;
    K.Far = L.Name;
    K.HolderIsSink = L.HolderIsSink;
    switch (L.Match) {
      case TNameMatch::Component:
        K.State = plexa::TPXLinkGraphState::Linked;
        break;
      case TNameMatch::OtherRoot:
        K.State = plexa::TPXLinkGraphState::Waiting;
        K.FarInOtherRoot = true;
        break;
      // Covers the four kinds that resolve to no pin: Disconnected, NoComponent, NoPinPart,
      // OwnRoot and TheForm.
      default:
        K.State = plexa::TPXLinkGraphState::Unmatched;
    }
    const TOutlineComponent* From = Outline.SourceComponent(L);
    const TOutlineComponent* To = Outline.SinkComponent(L);
    // An empty Labeler must not be called, and either end may be nil, as when the root holds the
    // link. Both paths begin with their component's name and a dot, so cutting size() + 1
    // characters turns "Clock1.Output" into "Output".
    if (L.Match == TNameMatch::Component && Labeler && From && To)
      K.Label = Labeler(From->ClassName, L.SourcePin().substr(From->Name.size() + 1), To->ClassName,
                        L.SinkPin().substr(To->Name.size() + 1));
  }
  return G;
}

std::string LinkGraphDot(const TOutline& Outline, const TStreamLabeler& Labeler) {
  return plexa::LinkGraphDot(OutlineGraph(Outline, Labeler));
}

}  // namespace formconv
