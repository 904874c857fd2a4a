/// @file
/// Why two pins can or cannot be linked, in words. A link joins a source pin to a sink pin whose
/// stream types match, without closing a dependency loop, between pins that their components
/// publish (a link to any other pin could not be stored). CheckLink asks the same questions that
/// the sink's Connect asks, in the same order, and says which answer stopped it; a program can
/// call it before Connect to explain a refusal, a designer to highlight the pins a drag may end
/// on. It makes no link and drops none.
#pragma once

#include <string>
#include <vector>

namespace plexa {

class TPXPin;
class TPXSourcePin;
class TPXSinkPin;

/// What stands between two pins and a link (None when nothing does).
enum class TPXLinkProblem {
  None,                 ///< the link can be made
  AlreadyLinked,        ///< the two pins are linked already; Connect changes nothing
  ReplacesSource,       ///< the sink has another source: linking replaces that link
  NoPin,                ///< one end is nil
  SamePin,              ///< both ends are one pin
  NotSourceAndSink,     ///< two sources, two sinks, or a pin of neither kind
  NotPublished,         ///< a pin its component does not publish
  IncompatibleStreams,  ///< no stream type in common
  RefusedByPin,         ///< a pin refuses the other for reasons of its own class
  DependencyLoop,       ///< the source depends on the sink already
};

/// What CheckLink found.
struct TPXLinkCheck {
  TPXLinkProblem Problem = TPXLinkProblem::None;  ///< what stops the link, or None
  TPXSourcePin* Source = nullptr;  ///< the source end, whichever order the ends were given in
  TPXSinkPin* Sink = nullptr;      ///< the sink end
  TPXSourcePin* ReplacedSource = nullptr;  ///< ReplacesSource: the sink's current source
  /// IncompatibleStreams: the stream types each end offers, by their registered names (the GUID
  /// for a type without one). The source's are those it serves; the sink's the stream
  /// interfaces it answers, then those it serves itself.
  std::vector<std::string> SourceStreams;
  std::vector<std::string> SinkStreams;  ///< see SourceStreams
  /// One sentence naming both ends by path: "Label1.Input already has a source,
  /// Clock2.Output: linking it to Clock1.Output replaces that link".
  std::string Message;

  /// Whether Connect would link the two (replacing the sink's current link, if any).
  bool CanLink() const {
    return Problem == TPXLinkProblem::None || Problem == TPXLinkProblem::AlreadyLinked ||
           Problem == TPXLinkProblem::ReplacesSource;
  }
};

/// Checks a link between A and B, given in either order. Runs the pins' own tests (which may
/// run a resolution pass), so it answers what Connect would do now.
TPXLinkCheck CheckLink(TPXPin* A, TPXPin* B);

}  // namespace plexa
