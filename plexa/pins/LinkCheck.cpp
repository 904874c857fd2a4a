/*
 * Tells whether two pins can be linked and puts the answer in a sentence. CheckLink sorts the two
 * pins into source and sink, then runs its tests in a fixed order and returns at the first one
 * that settles the matter; the helpers above it supply the pin names and stream lists for the
 * message. Once the pins' own tests begin, a call may destroy either pin, so the watch is asked
 * after each of them before a pin is touched again.
 */
#include <plexa/pins/LinkCheck.h>

#include <algorithm>

#include <plexa/pins/Naming.h>
#include <plexa/pins/Registries.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/pins/SourcePin.h>
#include <plexa/platform/core/Cast.h>

namespace plexa {

namespace {

std::string StreamLabel(const cp::TGUID& Type) {
  std::string Name = LookupStreamName(Type);
  return Name.empty() ? Type.ToString() : Name;
}

// Keeps the first occurrence, so the order in which labels arrive survives. Comparison is by
// label, not by GUID.
void AddOnce(std::vector<std::string>& List, std::string S) {
  if (std::find(List.begin(), List.end(), S) == List.end()) List.push_back(std::move(S));
}

// What a source serves: its stream types in order of preference.
std::vector<std::string> ServedStreams(TPXPin* P) {
  std::vector<std::string> Out;
  for (int32_t I = 0; I < P->StreamTypes->Count(); ++I)
    AddOnce(Out, StreamLabel(P->StreamTypes->StreamTypeAt(I)));
  return Out;
}

// What a sink takes: the interfaces of its class's tables (the ancestors' first), but the ones
// every pin answers, then the stream types it serves itself.
std::vector<std::string> TakenStreams(TPXPin* P) {
  std::vector<std::string> Out;
  const cp::TClassInfo& Class = P->ClassType();
  // The class itself goes last, after its ancestors. If the tables give A and B and the sink
  // serves B and C, the result is A, B, C.
  std::vector<cp::TClass> Chain(Class.Ancestors.begin(), Class.Ancestors.end());
  Chain.push_back(&Class);
  for (cp::TClass K : Chain)
    for (const cp::TInterfaceEntry& E : K->Interfaces)
      if (E.IID != IPXPin::IID && E.IID != cp::IUnknown::IID) AddOnce(Out, StreamLabel(E.IID));
  for (std::string& S : ServedStreams(P)) AddOnce(Out, std::move(S));
  return Out;
}

// An empty list reads "none", so the sentence built around it stays whole: "serves none, takes A,
// B".
std::string Joined(const std::vector<std::string>& List) {
  if (List.empty()) return "none";
  std::string S;
  for (const std::string& E : List) S += (S.empty() ? "" : ", ") + E;
  return S;
}

// A pin by the path that a stored link would name it by, qualified with its root when it is
// not under the root of Other.
std::string Named(TPXPin* P, TPXPin* Other) {
  cp::TComponent* C = P->OwnerComponent;
  // Without an Other that has a component there is no root to compare with, and the path stays
  // unqualified.
  const bool Qualify = C && Other && Other->OwnerComponent &&
                       RootOwner(C) != RootOwner(Other->OwnerComponent);
  std::string Path = C ? PinPathName(P, ".", Qualify, true) : std::string();
  if (!Path.empty()) return Path;
  if (!C) return "a pin of no component";
  // Reached when no published property gives a path: the component's name stands in, or its class
  // if it has no name.
  return "a pin of " + (C->Name().empty() ? "an unnamed " + C->ClassName() : C->Name());
}

const char* KindOf(TPXPin* P) {
  if (cp::CachedCast<TPXSourcePin>(P)) return "a source pin";
  if (cp::CachedCast<TPXSinkPin>(P)) return "a sink pin";
  return "neither a source pin nor a sink pin";
}

// C comes in by value and goes back out, so whatever the caller has filled in so far, such as the
// two ends, stays in the result.
TPXLinkCheck Problem(TPXLinkCheck C, TPXLinkProblem P, std::string Message) {
  C.Problem = P;
  C.Message = std::move(Message);
  return C;
}

// Either pin may be the one destroyed, so no pointer is handed back and the message names neither.
TPXLinkCheck Gone(TPXLinkCheck C) {
  C.Source = nullptr;
  C.Sink = nullptr;
  C.ReplacedSource = nullptr;
  return Problem(std::move(C), TPXLinkProblem::NoPin, "a pin was destroyed while the link was checked");
}

}  // namespace

// The order matters: naming a pin needs it to be non-null, and the stream and loop tests need one
// source and one sink.
TPXLinkCheck CheckLink(TPXPin* A, TPXPin* B) {
  TPXLinkCheck C;
  if (!A || !B) return Problem(C, TPXLinkProblem::NoPin, "a link needs a pin at each end");
  if (A == B)
    return Problem(C, TPXLinkProblem::SamePin, Named(A, A) + " cannot be linked with itself");

  auto* SourceA = cp::CachedCast<TPXSourcePin>(A);
  auto* SinkA = cp::CachedCast<TPXSinkPin>(A);
  auto* SourceB = cp::CachedCast<TPXSourcePin>(B);
  auto* SinkB = cp::CachedCast<TPXSinkPin>(B);
  C.Source = SourceA ? SourceA : SourceB;
  C.Sink = SinkA ? SinkA : SinkB;
  if (!((SourceA && SinkB) || (SinkA && SourceB))) {
    // The ends were assigned before their kinds were tested, so they are cleared instead of being
    // returned as a valid pair.
    C.Source = nullptr;
    C.Sink = nullptr;
    std::string What;
    if (SourceA && SourceB)
      What = " and " + Named(B, A) + " are both source pins";
    else if (SinkA && SinkB)
      What = " and " + Named(B, A) + " are both sink pins";
    else
      What = " is " + std::string(KindOf(A)) + ", " + Named(B, A) + " " + KindOf(B);
    return Problem(C, TPXLinkProblem::NotSourceAndSink,
                   Named(A, B) + What + ": a link joins a source pin to a sink pin");
  }
  TPXSourcePin* Source = C.Source;
  TPXSinkPin* Sink = C.Sink;

  // A link to a pin that no published property holds could not be stored nor named.
  for (TPXPin* P : {static_cast<TPXPin*>(Source), static_cast<TPXPin*>(Sink)})
    if (!P->OwnerComponent || PinPathName(P, ".", false, true).empty()) {
      // The message opens with the opposite end. When both are unpublished, the source is the one
      // reported, as the loop visits it first.
      TPXPin* Other = P == Source ? static_cast<TPXPin*>(Sink) : Source;
      cp::TComponent* Owner = P->OwnerComponent;
      const std::string Whose =
          !Owner ? "a pin of no component"
                 : "a pin that " +
                       (Owner->Name().empty() ? "an unnamed " + Owner->ClassName() : Owner->Name()) +
                       " does not publish";
      return Problem(C, TPXLinkProblem::NotPublished,
                     Named(Other, P) + " cannot be linked to " + Whose +
                         ": the link could not be stored");
    }

  // The sink's Connect: its type test, its own admission, then the loop test.
  TPinWatch Watch(Source, Sink);
  // The answer is kept in a local so that the watch can be asked before anything else uses the
  // pins; the calls below follow the same pattern.
  const bool Linkable = Sink->CanLinkWith(Source);
  if (!Watch.Alive()) return Gone(std::move(C));
  if (!Linkable) {
    // Asked only to tell the reasons for a refusal apart. A sink with AcceptAnyStream is not
    // refused for its streams, so that case falls through to the refusal by class.
    const bool Compatible = Sink->IsCompatibleWith(Source);
    if (!Watch.Alive()) return Gone(std::move(C));
    if (!Compatible && !Sink->AcceptAnyStream) {
      C.SourceStreams = ServedStreams(Source);
      C.SinkStreams = TakenStreams(Sink);
      return Problem(C, TPXLinkProblem::IncompatibleStreams,
                     Named(Source, Sink) + " and " + Named(Sink, Source) +
                         " have no stream type in common: " + Named(Source, Sink) + " serves " +
                         Joined(C.SourceStreams) + ", " + Named(Sink, Source) + " takes " +
                         Joined(C.SinkStreams));
    }
    return Problem(C, TPXLinkProblem::RefusedByPin,
                   Named(Sink, Source) + " refuses " + Named(Source, Sink) + " (its class " +
                       Sink->ClassName() + " admits no such link)");
  }
  const bool Accepted = Sink->AcceptsPin(Source);
  if (!Watch.Alive()) return Gone(std::move(C));
  if (!Accepted)
    return Problem(C, TPXLinkProblem::RefusedByPin,
                   Named(Sink, Source) + " refuses " + Named(Source, Sink) + " (its class " +
                       Sink->ClassName() + " does not accept it)");
  // The direction counts: if the source already draws on this sink, feeding it back into the sink
  // would close a ring.
  const bool Loop = Source->DependsOn(Sink);
  if (!Watch.Alive()) return Gone(std::move(C));
  if (Loop)
    return Problem(C, TPXLinkProblem::DependencyLoop,
                   "linking " + Named(Source, Sink) + " to " + Named(Sink, Source) +
                       " would close a dependency loop: " + Named(Source, Sink) +
                       " already depends on " + Named(Sink, Source));

  // Comes after every refusal, so a link reported as replacing another has passed all the tests
  // above.
  TPXSourcePin* Current = Sink->GetSourcePin();
  if (!Watch.Alive()) return Gone(std::move(C));
  if (Current == Source)
    return Problem(C, TPXLinkProblem::AlreadyLinked,
                   Named(Source, Sink) + " and " + Named(Sink, Source) + " are linked already");
  if (Current) {
    C.ReplacedSource = Current;
    return Problem(C, TPXLinkProblem::ReplacesSource,
                   Named(Sink, Source) + " already has a source, " + Named(Current, Sink) +
                       ": linking it to " + Named(Source, Sink) + " replaces that link");
  }
  // Success carries a message too, so callers must test Problem or CanLink(), not whether Message
  // is empty.
  return Problem(C, TPXLinkProblem::None,
                 Named(Source, Sink) + " can be linked to " + Named(Sink, Source));
}

}  // namespace plexa
