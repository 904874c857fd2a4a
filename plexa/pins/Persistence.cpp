// Links by path name: connecting by name, pending names and their retries, and the path names
// that stored links use.
#include <plexa/pins/Naming.h>
#include <plexa/pins/Registries.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/pins/SourcePin.h>
#include <plexa/platform/streaming/Reader.h>
#include <plexa/platform/streaming/Writer.h>

namespace plexa {

namespace {

// How a stored link names a pin in an error message.
std::string Described(TPXPin* P) {
  std::string Path = PinPathName(P, ".", false, true);
  if (!Path.empty()) return Path;
  cp::TComponent* C = P->OwnerComponent;
  if (!C) return "a pin of no component";
  return "a pin of " + (C->Name().empty() ? "an unnamed " + C->ClassName() : C->Name());
}

// The path name under which From stores its link to Target ("(Disconnected)" for nil), as
// SourcePathName and SinkPathName give it. A name that no read of the description being
// written could resolve back to Target is refused: the link would be lost without a word.
std::string StoredLinkName(TPXPin* From, TPXPin* Target, cp::TWriter& Writer) {
  if (!Target) return PinPathName(nullptr, ".", false, true);
  cp::TComponent* C = Target->OwnerComponent;
  const bool Qualify = C && RootOwner(C) != RootOwner(From->OwnerComponent);
  std::string Path = PinPathName(Target, ".", Qualify, true);
  const char* Reason = nullptr;
  if (Path.empty())
    Reason = "its component does not publish it";
  else if (RootOwner(C) == C)
    Reason = "its component is a root, whose own pins a read never looks among";
  else if (C->Name().empty())
    Reason = "its component has no name";
  else if (Qualify && RootOwner(C)->Name().empty())
    Reason = "its component's root has no name";
  else if (!Qualify && !Writer.Holds(C))
    Reason = "its component is not part of the description being written";
  if (Reason)
    throw cp::EWriteError("The link of " + Described(From) + " to " + Described(Target) +
                          " cannot be stored: " + Reason);
  return Path;
}

// Keeps Name pending in Source, held once whatever its letter case; Retried as for
// detail::KeepPending.
void KeepSinkName(TPXSourcePin& Source, const std::string& Name, bool Retried) {
  if (!Source.PendingSinkNames) Source.PendingSinkNames = std::make_unique<TPXNameList>();
  const auto It = Source.PendingSinkNames->try_emplace(PendingNameKey(Name), Name).first;
  detail::KeepPending(&Source, It->first, It->second, Retried);
}

// TryResolveSource. Untouched receives whether a lookup found nothing under the sink's own
// root without running any code of a component (see detail::LookUp).
bool ResolveSource(TPXSinkPin& Sink, cp::TComponent* Root, bool UseIndexNames, bool& Untouched) {
  Untouched = false;
  if (Sink.ResolvingSource) return false;
  if (Sink.PendingSourceName.empty()) return true;
  Sink.ResolvingSource = true;
  TPinDestroyWatch Watch(Sink.DestroyWatch);
  try {
    const std::string Name = Sink.PendingSourceName;  // the lookup runs foreign getters and tests
    TPXPin* Candidate = detail::LookUp(&Sink, Root, Name, UseIndexNames, Untouched);
    // The walk's type tests may have freed this pin.
    if (Candidate && Watch.Alive()) {
      Sink.Connect(Candidate);
      if (Watch.Alive()) {
        Sink.PendingSourceName.clear();
        detail::MemberChanged(&Sink);  // nothing pending: the next pass takes it out
      }
    }
  } catch (...) {
    // Dropped: the sink stays pending when the link was not made, and when it was (a handler
    // raised in its announcement) until the next pass finds it made.
    Untouched = false;
    if (Watch.Alive()) detail::RetryFailed(&Sink);
  }
  // A handler that destroyed this sink leaves nothing pending for it.
  if (!Watch.Alive()) return true;
  Sink.ResolvingSource = false;
  return Sink.PendingSourceName.empty();
}

}  // namespace

// Source pin.

void TPXSourcePin::DefineProperties(cp::TFiler& Filer) {
  TPXPin::DefineProperties(Filer);
  TPinDestroyWatch Watch(DestroyWatch);
  const bool HasData = HasSinkPinsToStore();
  // A pin that the has-data pass destroyed defines nothing; the filer then reports the value.
  if (!Watch.Alive()) return;
  Filer.DefineProperty(
      "SinkPins", [this](cp::TReader& Reader) { ReadSinkPins(Reader); },
      [this](cp::TWriter& Writer) { WriteSinkPins(Writer); }, HasData);
}

void TPXSourcePin::WriteSinkPins(cp::TWriter& Writer) {
  TPinDestroyWatch Watch(DestroyWatch);
  ResolvePendingLinks(OwnerComponent);
  Writer.WriteListBegin();
  if (Watch.Alive()) {
    const int32_t N = SinkCount();
    // A handler run by the resolution steps below may drop links or free this pin: the links
    // are never read past their end, and the stored list stays well formed.
    for (int32_t I = 0; I < N && Watch.Alive() && I < Links.Count(); ++I) {
      TPXSinkPin* Sink = SinkAt(I);
      if (!Watch.Alive()) break;
      Writer.WriteIdent(StoredLinkName(this, Sink, Writer));
    }
  }
  Writer.WriteListEnd();
}

void TPXSourcePin::ReadSinkPins(cp::TReader& Reader) {
  TPinDestroyWatch Watch(DestroyWatch);
  Reader.ReadListBegin();
  while (!Reader.EndOfList()) {
    const std::string Name = Reader.ReadIdent();
    // A pin that a handler destroyed reads the rest of its value without linking.
    if (Watch.Alive()) ConnectByName(Reader.Root(), Name, true, true);
  }
  Reader.ReadListEnd();
}

bool TPXSourcePin::HasSinkPinsToStore() {
  TPinDestroyWatch Watch(DestroyWatch);
  if (IsConnected()) return true;
  return Watch.Alive() && PendingSinkNames != nullptr;
}

std::string TPXSourcePin::SinkPathName(int32_t Index, bool UseIndexNames) {
  TPinDestroyWatch Watch(DestroyWatch);
  const bool Any = SinkCount() > 0;
  TPXSinkPin* Sink = Watch.Alive() ? SinkAt(Index) : nullptr;
  if (!Sink || !Watch.Alive()) return PinPathName(nullptr, ".", false, UseIndexNames);
  const bool Qualify = Any && RootOwner(Sink->OwnerComponent) != RootOwner(OwnerComponent);
  return PinPathName(Sink, ".", Qualify, UseIndexNames);
}

bool TPXSourcePin::ConnectByName(cp::TComponent* Root, const std::string& Name, bool AddPending,
                                 bool UseIndexNames) {
  if (Name.empty()) {
    if (!UseIndexNames) Disconnect();
    return true;
  }
  TPinDestroyWatch Watch(DestroyWatch);
  bool Matched = false, Untouched = false;
  try {
    if (TPXPin* Candidate = detail::LookUp(this, Root, Name, UseIndexNames, Untouched)) {
      Matched = true;
      if (Watch.Alive()) Connect(Candidate);  // the walk's type tests may have freed this pin
    }
  } catch (...) {
    if (Watch.Alive() && AddPending) KeepSinkName(*this, Name, false);
    throw;
  }
  if (Watch.Alive() && !Matched && AddPending) KeepSinkName(*this, Name, Untouched);
  return Matched;
}

void TPXSourcePin::AddPendingSinkName(const std::string& Name) {
  KeepSinkName(*this, Name, false);
}

bool TPXSourcePin::ResolvePendingSinks(cp::TComponent* Root) {
  return detail::RetrySinkNames(*this, Root, false);
}

void TPXSourcePin::ConnectNames(cp::TComponent* Root, const cp::TStrings& Names) {
  TPinDestroyWatch Watch(DestroyWatch);
  for (int32_t I = 0; I < Names.Count(); ++I) {
    ConnectByName(Root, Names.Strings(I), true, true);
    if (!Watch.Alive()) return;
  }
}

// Sink pin.

void TPXSinkPin::DefineProperties(cp::TFiler& Filer) {
  TPXPin::DefineProperties(Filer);
  TPinDestroyWatch Watch(DestroyWatch);
  const bool HasData = HasSourcePinToStore();
  if (!Watch.Alive()) return;
  Filer.DefineProperty(
      "SourcePin", [this](cp::TReader& Reader) { ReadSourcePin(Reader); },
      [this](cp::TWriter& Writer) { WriteSourcePin(Writer); }, HasData);
}

void TPXSinkPin::WriteSourcePin(cp::TWriter& Writer) {
  TPinWatch Watch(this);
  TPXSourcePin* Source = GetSourcePin();
  Writer.WriteIdent(StoredLinkName(this, Watch.Alive() ? Source : nullptr, Writer));
}

void TPXSinkPin::ReadSourcePin(cp::TReader& Reader) {
  const std::string Name = Reader.ReadIdent();
  ConnectByName(Reader.Root(), Name, true, true);
  ResolvePendingLinks(Reader.Root());
}

bool TPXSinkPin::HasSourcePinToStore() {
  TPinDestroyWatch Watch(DestroyWatch);
  if (GetSourcePin()) return true;
  return Watch.Alive() && !PendingSourceName.empty();
}

std::string TPXSinkPin::SourcePathName(bool UseIndexNames) {
  TPinDestroyWatch Watch(DestroyWatch);
  TPXSourcePin* Source = GetSourcePin();
  if (!Source || !Watch.Alive()) return PinPathName(nullptr, ".", false, UseIndexNames);
  const bool Qualify = RootOwner(Source->OwnerComponent) != RootOwner(OwnerComponent);
  return PinPathName(Source, ".", Qualify, UseIndexNames);
}

bool TPXSinkPin::ConnectByName(cp::TComponent* Root, const std::string& Name, bool AddPending,
                               bool UseIndexNames) {
  TPinDestroyWatch Watch(DestroyWatch);
  PendingSourceName = Name;
  detail::SinkNameChanged(this);
  if (Name == "nil") {
    PendingSourceName.clear();
    return true;
  }
  if (Name.empty()) {
    Connect(nullptr);
    if (Watch.Alive()) PendingSourceName.clear();
    return true;
  }
  bool Untouched;
  if (ResolveSource(*this, Root, UseIndexNames, Untouched)) return true;
  if (!Watch.Alive()) return false;
  if (AddPending) {
    detail::KeepPending(this, Untouched);
  } else {
    PendingSourceName.clear();
    detail::SinkNameChanged(this);
  }
  return false;
}

bool TPXSinkPin::TryResolveSource(cp::TComponent* Root, bool UseIndexNames) {
  bool Untouched;
  return ResolveSource(*this, Root, UseIndexNames, Untouched);
}

void TPXSinkPin::AddToPendingSinks() {
  AddToRegistry(PendingSinks, this);
}

}  // namespace plexa
