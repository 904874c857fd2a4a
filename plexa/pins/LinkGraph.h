/// @file
/// The links of forms and data modules as a graph, and its one writer in Graphviz DOT: one node
/// per pin, grouped by component, one edge per link from the source pin to the sink pin,
/// labelled by stream type; names that wait are drawn dashed, names that match no pin dashed and
/// red. The graph is filled from the components a program has loaded (LiveLinkGraph) or, by
/// formconv, from a form description.
#pragma once

#include <string>
#include <vector>

#include <plexa/platform/core/Component.h>

namespace plexa {

class TPXPin;

/// What an edge of the graph stands for, and so how it is drawn.
enum class TPXLinkGraphState {
  Linked,     ///< a link (or, in a description, a stored name of a component's pin): solid
  Waiting,    ///< a name that may still find its pin, on another root or at the next pass: dashed
  Unmatched,  ///< a name that matches no pin: dashed and red, the name a node of its own
};

/// A link, or a name that waits, as one of its ends holds it.
struct TPXLinkGraphLink {
  std::string Holder;  ///< the pin's path within its root: "Label1.Input", "Bank1.Pins._Pin3"
  /// The other end's path: within the root, qualified with the name of another root
  /// ("Form2.Clock1.Output", FarInOtherRoot), or the stored name that matches nothing.
  std::string Far;
  bool HolderIsSink = false;    ///< Far names the source of Holder (else one of its sinks)
  bool FarInOtherRoot = false;  ///< Far is qualified with the name of another root
  TPXLinkGraphState State = TPXLinkGraphState::Linked;  ///< how the edge is drawn
  std::string Label;  ///< the stream type; empty when not known
};

/// A component of a root: one cluster of pins in the drawing.
struct TPXLinkGraphComponent {
  std::string Name;       ///< the component's name
  std::string ClassName;  ///< its class's name
};

/// A form or data module with its components and the links their pins hold.
struct TPXLinkGraphRoot {
  std::string Name;                               ///< the root's name
  std::string ClassName;                          ///< its class's name
  std::vector<TPXLinkGraphComponent> Components;  ///< the root left out
  std::vector<TPXLinkGraphLink> Links;            ///< a link held at both ends may come twice
};

/// The roots to draw, in order.
struct TPXLinkGraph {
  std::vector<TPXLinkGraphRoot> Roots;  ///< one graph for one root, a cluster each for several
};

/// The graph in DOT. One root gives a graph named after it, its components as clusters and the
/// pins as nodes named by their paths; several give a graph "links" with a cluster per root,
/// the pins named by their paths qualified with the root's name, and the links between roots.
/// Control characters of names are shown as '?'; nodes stay apart however alike they show.
std::string LinkGraphDot(const TPXLinkGraph& Graph);

/// The links of Root's pins and of its components' pins, depth first as the components are
/// owned: each live link once, held by its sink (by its source when the sink is not among them),
/// in the order the pins are listed; then the names still pending, Waiting when a resolution
/// pass run now would find them and Unmatched otherwise. Looking changes nothing: no pass runs.
/// Live links are labelled as StreamTypeLabel gives them.
TPXLinkGraphRoot LiveLinkGraph(cp::TComponent* Root);
/// Every loaded form, then every loaded data module, in the screen's order.
TPXLinkGraph LiveLinkGraph();
/// LinkGraphDot(LiveLinkGraph()).
std::string LiveLinkGraphDot();

/// The stream type that Source serves Sink with: the registered name of Source's first stream
/// type that Sink supports, its GUID when it has no name, "no common stream type" when Sink
/// supports none; the empty text for a nil pin or when the query frees either pin.
std::string StreamTypeLabel(TPXPin* Source, TPXPin* Sink);

}  // namespace plexa
