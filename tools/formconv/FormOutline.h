// What a form description holds as far as links go: its components and the links stored in
// it, read from the description alone (no component is created), and the link graph in
// Graphviz DOT.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <plexa/pins/LinkGraph.h>
#include <plexa/platform/streaming/Reader.h>

namespace formconv {

struct TPlace {
  int32_t Line = 0, Column = 0;  // in a text description; 0 for a binary one
  int64_t Offset = -1;           // in the binary
};

struct TOutlineComponent {
  std::string Name, ClassName;
  int32_t Depth = 0;  // 0 for the root, 1 for its children, ...
  TPlace Place;
};

// How a read of the form resolves a stored name: only Component links (and OtherRoot may, once
// that root is there); the others never do.
enum class TNameMatch {
  Component,     // a component of the form bears the name's component part
  OtherRoot,     // qualified with a name that is not a component here: a pin of another root
  Disconnected,  // "(Disconnected)": the link was unresolved when the form was written
  NoComponent,   // no component of the form bears it
  NoPinPart,     // a component's name without a pin's: "Clock1", "Clock1."
  OwnRoot,       // a pin's name with the form's own name in front, which other roots' pins use
  TheForm,       // the form's own name, or a pin of the form itself, which no read looks among
};

struct TStoredLink {
  std::string Holder;         // the component that stores the name
  std::string HolderPin;      // its pin: "Label1.Input", "Bank1.Pins._Pin0"
  bool HolderIsSink = false;  // the name is the source of HolderPin (else one of its sinks)
  std::string Name;           // the stored name of the other end
  TNameMatch Match = TNameMatch::Component;
  TPlace Place;  // of the stored name
  // The positions in TOutline::Components of the components that HolderPin's and Name's
  // component parts name (as TOutline::PinComponent finds them), or -1.
  int32_t HolderComponent = -1, NameComponent = -1;

  const std::string& SourcePin() const { return HolderIsSink ? Name : HolderPin; }
  const std::string& SinkPin() const { return HolderIsSink ? HolderPin : Name; }
};

struct TOutline {
  std::vector<TOutlineComponent> Components;  // in the order of the description, root first
  std::deque<TStoredLink> Links;              // in the order of the description

  // The first component (the root left out) that bears Name, or nil; through an index of the
  // names, which ReadOutline makes.
  const TOutlineComponent* FindComponent(std::string_view Name) const;
  // The component that a path name's component part names, or nil.
  const TOutlineComponent* PinComponent(std::string_view PinPath) const;
  // Those of a stored link's source and sink pins.
  const TOutlineComponent* SourceComponent(const TStoredLink& L) const {
    return At(L.HolderIsSink ? L.NameComponent : L.HolderComponent);
  }
  const TOutlineComponent* SinkComponent(const TStoredLink& L) const {
    return At(L.HolderIsSink ? L.HolderComponent : L.NameComponent);
  }
  // The component part of a path name as this form resolves it, or the empty text.
  std::string ComponentOf(const std::string& PinPath) const;
  // Makes the index again; needed after Components has changed.
  void IndexComponents();

 private:
  const TOutlineComponent* At(int32_t I) const {
    return I < 0 ? nullptr : &Components[static_cast<size_t>(I)];
  }
  int32_t IndexOf(std::string_view PinPath) const;
  friend TOutline ReadOutline(std::span<const uint8_t>, const cp::TTextMap*);

  struct THash : std::hash<std::string_view> {
    using is_transparent = void;
  };
  // The position in Components.
  std::unordered_map<std::string, size_t, THash, std::equal_to<>> FByName;
  std::vector<int32_t> FFirstOfName;  // per component: the first of its name, the root left out
};

// Reads the binary description in Bytes; Map, when given, turns byte offsets into the places of
// the text it was converted from. Raises the reader's errors.
TOutline ReadOutline(std::span<const uint8_t> Bytes, const cp::TTextMap* Map = nullptr);

// The listing of --links: components with their classes, then the links, each tagged with
// Tags[i] when given (the empty text: no tag), else with MatchTag of its match.
std::string OutlineListing(const TOutline& Outline, std::span<const std::string> Tags = {});

// What a stored name that resolves to no pin is told with, or the empty text.
std::string MatchProblem(const TStoredLink& Link);
// The listing's short tag for a match, the empty text for Component.
std::string_view MatchTag(TNameMatch Match);

// The stream type that a link between the two pins would carry, or the empty text when it is
// not known. Each end is the component's class name and the pin's path below the component.
using TStreamLabeler =
    std::function<std::string(const std::string& SourceClass, const std::string& SourcePin,
                              const std::string& SinkClass, const std::string& SinkPin)>;

// The link graph of the description: its stored links as the pin framework's graph draws them
// (plexa/pins/LinkGraph.h), the names of components of the form as links, labelled by Labeler;
// names of pins of other roots as names that wait, names that match no component as names that
// match no pin.
plexa::TPXLinkGraph OutlineGraph(const TOutline& Outline, const TStreamLabeler& Labeler = {});
// Its DOT: one node per pin, grouped by component, and one edge per link from the source pin to
// the sink pin (a link stored on both sides is one edge). Names that match no component are
// drawn dashed in red.
std::string LinkGraphDot(const TOutline& Outline, const TStreamLabeler& Labeler = {});

}  // namespace formconv
