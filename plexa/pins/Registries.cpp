#include <plexa/pins/Registries.h>

#include <plexa/pins/PinList.h>
#include <plexa/pins/SinkPin.h>
#include <plexa/pins/SourcePin.h>
#include <plexa/pins/StreamTypes.h>
#include <plexa/platform/forms/Forms.h>

namespace plexa {

cp::TList<TPXSourcePin*>* PendingSources = nullptr;
cp::TList<TPXSinkPin*>* PendingSinks = nullptr;
cp::TList<TPXPinList*>* PendingPinLists = nullptr;
bool Resolving = false;
bool AllResolved = false;
bool RegistriesCreated = false;

namespace detail {
void RaiseNoRegistries() {
  throw cp::EInvalidOperation("The pin framework has not been started");
}
}  // namespace detail

cp::TComponent* RootOwner(cp::TComponent* C) {
  while (C) {
    cp::TComponent* Owner = C->Owner();
    if (!Owner || Owner->Is<cp::TApplication>() || C->Is<cp::TDataModule>() ||
        C->Is<cp::TCustomForm>())
      return C;
    C = Owner;
  }
  return nullptr;
}

namespace {

// Retries every member of Registry in order and takes out those with nothing left pending. The
// count is read at every step, so members added meanwhile are visited too. A retry may remove
// members (a handler destroying pins), this one included, so the member is found again by
// identity before its entry is deleted.
template <class T, class F>
void RetryAll(cp::TList<T*>& Registry, F Retry) {
  int32_t I = 0;
  while (I < Registry.Count()) {
    T* Member = Registry[I];
    const bool Done = Retry(Member);
    int32_t J = I < Registry.Count() && Registry[I] == Member ? I : Registry.IndexOf(Member);
    if (J < 0) continue;  // it left the registry: position I holds the next member now
    if (Done) {
      Registry.Delete(J);
      I = J;
    } else {
      I = J + 1;
    }
  }
}

}  // namespace

void ResolvePendingIn(cp::TComponent* Root) {
  if (!RegistriesCreated) return;
  if (Root) {
    Root = RootOwner(Root);
    RetryAll(*PendingSinks, [Root](TPXSinkPin* P) { return P->TryResolveSource(Root, true); });
    RetryAll(*PendingSources, [Root](TPXSourcePin* P) { return P->ResolvePendingSinks(Root); });
  }
  RetryAll(*PendingPinLists, [](TPXPinList* L) { return L->ResolvePending(); });
  if (PendingPinLists->Empty() && PendingSources->Empty() && PendingSinks->Empty())
    AllResolved = true;
}

namespace detail {

void ResolutionPass(cp::TComponent* C) {
  if (!RegistriesCreated) return;
  // Cleared however the pass ends: an error ending it must not switch resolution off for good.
  struct TPassScope {
    TPassScope() { Resolving = true; }
    ~TPassScope() { Resolving = false; }
  } Scope;
  if (!C) {
    ResolvePendingIn(nullptr);
  } else if (C->IsDesigning()) {
    cp::TComponent* R = RootOwner(C);
    cp::TComponent* App = R->Owner();
    if (App && App->Is<cp::TApplication>()) {
      for (int32_t I = 0; I < App->ComponentCount(); ++I) {
        cp::TComponent* X = App->Components(I);
        if (X->Is<cp::TCustomForm>() || X->Is<cp::TDataModule>()) ResolvePendingIn(X);
      }
    } else {
      ResolvePendingIn(C);
    }
  } else if (cp::Screen) {
    for (int32_t I = 0; I < cp::Screen->CustomFormCount(); ++I)
      ResolvePendingIn(cp::Screen->CustomForms(I));
    for (int32_t I = 0; I < cp::Screen->DataModuleCount(); ++I)
      ResolvePendingIn(cp::Screen->DataModules(I));
  }
}

bool WatchedPass(cp::TComponent* C, int32_t*& Watch) {
  TPinDestroyWatch Guard(Watch);
  ResolutionPass(C);
  return Guard.Alive();
}

}  // namespace detail

namespace {

void Initialization() {
  Resolving = false;
  PendingSources = new cp::TList<TPXSourcePin*>;
  PendingSinks = new cp::TList<TPXSinkPin*>;
  PendingPinLists = new cp::TList<TPXPinList*>;
  RegistriesCreated = true;
  AllResolved = false;
}

void Finalization() {
  if (RegistriesCreated) {
    RegistriesCreated = false;
    delete PendingPinLists;
    PendingPinLists = nullptr;
    delete PendingSinks;
    PendingSinks = nullptr;
    delete PendingSources;
    PendingSources = nullptr;
  }
  StreamTypeNames.Clear();
}

}  // namespace

const cp::TUnit PlexaPinsUnit{"PlexaPins", &Initialization, &Finalization};

}  // namespace plexa
