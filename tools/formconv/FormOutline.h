// What a form description holds as far as links go: its components and the links stored in
// it, read from the description alone (no component is created), and the link graph in
// Graphviz DOT.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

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

enum class TNameMatch {
  Component,     // a component of the form bears the name's component part
  OtherRoot,     // qualified with a name that is not a component here: a pin of another root
  Disconnected,  // "(Disconnected)": the link was unresolved when the form was written
  NoComponent,   // no component of the form bears it
};

struct TStoredLink {
  std::string Holder;         // the component that stores the name
  std::string HolderPin;      // its pin: "Label1.Input", "Bank1.Pins._Pin0"
  bool HolderIsSink = false;  // the name is the source of HolderPin (else one of its sinks)
  std::string Name;           // the stored name of the other end
  TNameMatch Match = TNameMatch::Component;
  TPlace Place;  // of the stored name

  const std::string& SourcePin() const { return HolderIsSink ? Name : HolderPin; }
  const std::string& SinkPin() const { return HolderIsSink ? HolderPin : Name; }
};

struct TOutline {
  std::vector<TOutlineComponent> Components;  // in the order of the description, root first
  std::vector<TStoredLink> Links;             // in the order of the description

  const TOutlineComponent* FindComponent(std::string_view Name) const;
  // The component part of a path name as this form resolves it, or the empty text.
  std::string ComponentOf(const std::string& PinPath) const;
};

// Reads the binary description in Bytes; Map, when given, turns byte offsets into the places of
// the text it was converted from. Raises the reader's errors.
TOutline ReadOutline(std::span<const uint8_t> Bytes, const cp::TTextMap* Map = nullptr);

// The listing of --links: components with their classes, then the links.
std::string OutlineListing(const TOutline& Outline);

// What a stored name that matches no component is told with, or the empty text.
std::string MatchProblem(const TStoredLink& Link);

// The stream type that a link between the two pins would carry, or the empty text when it is
// not known. Each end is the component's class name and the pin's path below the component.
using TStreamLabeler =
    std::function<std::string(const std::string& SourceClass, const std::string& SourcePin,
                              const std::string& SinkClass, const std::string& SinkPin)>;

// The link graph: one node per pin, grouped by component, and one edge per link from the source
// pin to the sink pin (a link stored on both sides is one edge), labelled by Labeler. Names that
// match no component are drawn dashed in red.
std::string LinkGraphDot(const TOutline& Outline, const TStreamLabeler& Labeler = {});

}  // namespace formconv
