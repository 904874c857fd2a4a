#include <plexa/pins/PinList.h>

#include <new>
#include <vector>

#include <plexa/pins/Registries.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/pins/SourcePin.h>
#include <plexa/platform/core/Text.h>
#include <plexa/platform/streaming/Reader.h>
#include <plexa/platform/streaming/Writer.h>

namespace plexa {

const cp::TClassInfo& TPXPinList::StaticClass() {
  static const cp::TClassInfo Info = cp::TClassDef<TPXPinList>("TPXPinList")
                                         .Int("Count", &TPXPinList::Count, &TPXPinList::SetStoredCount)
                                         .Build();
  return Info;
}

TPXPinList::TPXPinList(bool AOwnsPins) : OwnsPins(AOwnsPins) {}

TPXPinList::~TPXPinList() {
  try {
    ResolvePendingLinks(nullptr);
  } catch (...) {
    // A destructor cannot pass the error on.
  }
  if (RegistriesCreated) RemoveFromRegistry(*PendingPinLists, this);
  Clear();
  PendingSourceNames.reset();
  PendingSinkNameLists.reset();
  if (FDestroyWatch) *FDestroyWatch = 0;
}

void TPXPinList::DefineProperties(cp::TFiler& Filer) {
  cp::TPersistent::DefineProperties(Filer);
  TPinDestroyWatch Watch(FDestroyWatch);
  const bool HasData = HasConnectedPins();
  if (!Watch.Alive()) return;
  Filer.DefineProperty(
      "Pins", [this](cp::TReader& Reader) { ReadPins(Reader); },
      [this](cp::TWriter& Writer) { WritePins(Writer); }, HasData);
}

void TPXPinList::SetCount(int32_t) {}

void TPXPinList::SetStoredCount(int32_t Value) {
  // A derived list's SetCount creates or frees pins: a value from a form must not reach it
  // unchecked.
  if (Value < 0)
    throw cp::EListError("Invalid pin list Count " + cp::IntToStr(Value) +
                         ": a pin list cannot hold fewer than 0 pins");
  const int32_t Before = Count();
  try {
    SetCount(Value);
  } catch (const std::bad_alloc&) {
    // The pins made before memory ran out go again: the list is left as it was.
    try {
      if (Count() > Before) SetCount(Before);
    } catch (...) {
      // The first error is the one to report.
    }
    throw cp::EListError("Not enough memory for a pin list Count of " + cp::IntToStr(Value) +
                         ": the list keeps its " + cp::IntToStr(Count()) + " pins");
  }
}

void TPXPinList::ReadPins(cp::TReader& Reader) {
  // The value is read aside first: one that fails to read leaves the list as it was.
  auto SourceNames = std::make_unique<cp::TStringList>();
  auto SinkNameLists = std::make_unique<cp::TList<std::unique_ptr<cp::TStringList>>>();
  Reader.ReadListBegin();
  while (!Reader.EndOfList()) {
    const std::string S = Reader.ReadIdent();
    auto Sinks = std::make_unique<cp::TStringList>();
    if (S == "nil") {
      SourceNames->Add({});
    } else if (S == "Sinks") {
      Reader.ReadListBegin();
      while (!Reader.EndOfList()) Sinks->Add(Reader.ReadIdent());
      Reader.ReadListEnd();
      SourceNames->Add({});
    } else {
      SourceNames->Add(S);
    }
    SinkNameLists->Add(std::move(Sinks));
  }
  Reader.ReadListEnd();
  // A stored value describes every position from 0: it replaces what an earlier one left
  // waiting, which would otherwise push its elements to later positions.
  PendingSourceNames = std::move(SourceNames);
  PendingSinkNameLists = std::move(SinkNameLists);
  detail::MemberChanged(this);
  AddToRegistry(PendingPinLists, this);
}

bool TPXPinList::HasConnectedPins() {
  TPinDestroyWatch Watch(FDestroyWatch);
  for (int32_t I = 0; I < Count(); ++I) {
    if (PinAt(I)->IsConnected()) return true;
    if (!Watch.Alive()) return false;
  }
  return false;
}

int32_t TPXPinList::AddPin(TPXPin* Pin, const std::string& Name) {
  const int32_t At = Items.AddObject(Name, Pin);
  // Waiting names may fit the new position, and names of the owner's entries may find it.
  detail::MemberChanged(this);
  if (Pin) detail::ComponentPinsChanged(Pin->OwnerComponent);
  return At;
}

TPXPin* TPXPinList::PinAt(int32_t Index) const {
  return static_cast<TPXPin*>(Items.Objects(Index));
}

std::string TPXPinList::PinName(int32_t Index) const {
  const std::string& Name = Items.Strings(Index);
  if (!Name.empty()) return Name;
  return "Pin [" + cp::IntToStr(Index) + "]";
}

void TPXPinList::Clear() {
  if (OwnsPins) {
    // The pins leave the list before they are freed: freeing one runs resolution passes, which
    // must not meet the others half destroyed.
    std::vector<TPXPin*> Pins;
    for (int32_t I = 0; I < Count(); ++I) Pins.push_back(PinAt(I));
    Items.Clear();
    for (TPXPin* P : Pins) cp::Free(P);
  }
  Items.Clear();
  Marker = -1;
  detail::MemberChanged(this);
}

void TPXPinList::WritePins(cp::TWriter& Writer) {
  TPinDestroyWatch Watch(FDestroyWatch);
  ResolvePendingLinks(nullptr);
  Writer.WriteListBegin();
  // The count is read at every step, and a pin is written only while it lives: the tests below
  // run resolution passes, whose handlers may change the list or free its pins.
  for (int32_t I = 0; Watch.Alive() && I < Count(); ++I) {
    TPXPin* Pin = PinAt(I);
    if (auto* Sink = dynamic_cast<TPXSinkPin*>(Pin)) {
      TPinDestroyWatch PinWatch(Sink->DestroyWatch);
      const bool Store = Sink->HasSourcePinToStore();
      if (Store && PinWatch.Alive() && Watch.Alive()) {
        Sink->WriteSourcePin(Writer);
        continue;
      }
    } else if (auto* Source = dynamic_cast<TPXSourcePin*>(Pin)) {
      TPinDestroyWatch PinWatch(Source->DestroyWatch);
      const bool Store = Source->HasSinkPinsToStore();
      if (Store && PinWatch.Alive() && Watch.Alive()) {
        Writer.WriteIdent("Sinks");
        Source->WriteSinkPins(Writer);
        continue;
      }
    }
    if (!Watch.Alive()) break;
    Writer.WriteIdent("nil");
  }
  Writer.WriteListEnd();
}

bool TPXPinList::ResolvePending() {
  // A pin's handler may destroy this list; then nothing here is touched again.
  TPinDestroyWatch Watch(FDestroyWatch);
  if (PendingSourceNames) {
    const int32_t N = PendingSourceNames->Count();
    int32_t Remaining = N;
    for (int32_t I = 0; I < N && PendingSourceNames && I < PendingSourceNames->Count(); ++I) {
      if (PendingSourceNames->Strings(I).empty()) {
        --Remaining;
      } else if (I < Count()) {
        if (auto* Sink = dynamic_cast<TPXSinkPin*>(PinAt(I))) {
          const std::string Name = PendingSourceNames->Strings(I);
          Sink->ConnectByName(nullptr, Name, true, true);
          if (!Watch.Alive()) return true;
          if (PendingSourceNames && I < PendingSourceNames->Count())
            PendingSourceNames->SetString(I, {});
          --Remaining;
        }
      }
    }
    if (Remaining == 0) PendingSourceNames.reset();
  }
  if (PendingSinkNameLists) {
    const int32_t N = PendingSinkNameLists->Count();
    int32_t Remaining = N;
    for (int32_t I = 0; I < N && PendingSinkNameLists && I < PendingSinkNameLists->Count(); ++I) {
      cp::TStringList& Names = *(*PendingSinkNameLists)[I];
      if (Names.Empty()) {
        --Remaining;
      } else if (I < Count()) {
        if (auto* Source = dynamic_cast<TPXSourcePin*>(PinAt(I))) {
          const cp::TStringList Copy = Names;
          Source->ConnectNames(nullptr, Copy);
          if (!Watch.Alive()) return true;
          if (PendingSinkNameLists && I < PendingSinkNameLists->Count())
            (*PendingSinkNameLists)[I]->Clear();
          --Remaining;
        }
      }
    }
    if (Remaining == 0) PendingSinkNameLists.reset();
  }
  return !PendingSourceNames && !PendingSinkNameLists;
}

}  // namespace plexa
