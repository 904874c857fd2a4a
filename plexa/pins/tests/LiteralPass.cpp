/*
 * Runs a resolution pass by brute force and swaps it, with a matching name lookup, into the
 * framework's hooks. A pass picks the roots to try from the component it is given, then retries
 * the shared registries of pending sinks, sources and pin lists against each root in turn.
 * Resolving stays set for the whole pass, and AllResolved is set once all three registries are
 * empty.
 */
#include <plexa/pins/tests/LiteralPass.h>

#include <plexa/pins/tests/Seams.h>
#include <plexa/platform/forms/Forms.h>

namespace plexa::test {
namespace {

// Retries every member in registry order; the count is read at every step, so members added
// meanwhile are visited too. A retry may take members out, this one included.
template <class T, class F>
void RetryEvery(cp::TList<T*>& Registry, F Retry) {
  int32_t I = 0;
  while (I < Registry.Count()) {
    T* Member = Registry[I];
    const bool Done = Retry(Member);
    int32_t J = I < Registry.Count() && Registry[I] == Member ? I : Registry.IndexOf(Member);
    if (J < 0) continue;
    if (Done) {
      RemoveFromRegistry(Registry, Member);
      I = J;
    } else {
      I = J + 1;
    }
  }
}

void PlainResolveIn(cp::TComponent* Root) {
  if (Root) {
    Root = RootOwner(Root);
    RetryEvery(*PendingSinks, [Root](TPXSinkPin* P) { return P->TryResolveSource(Root, true); });
    RetryEvery(*PendingSources, [Root](TPXSourcePin* P) { return P->ResolvePendingSinks(Root); });
  }
  // Needs no root, so a pass with a null component still gets here.
  RetryEvery(*PendingPinLists, [](TPXPinList* L) { return L->ResolvePending(); });
  if (PendingPinLists->Empty() && PendingSources->Empty() && PendingSinks->Empty())
    AllResolved = true;
}

}  // namespace

void LiteralPass(cp::TComponent* C) {
  // A destructor clears the flag, so an exception from a retry cannot leave it set.
  struct TScope {
    TScope() { Resolving = true; }
    ~TScope() { Resolving = false; }
  } Scope;
  if (!C) {
    PlainResolveIn(nullptr);
  } else if (C->IsDesigning()) {
    cp::TComponent* R = RootOwner(C);
    cp::TComponent* App = R->Owner();
    if (App && App->Is<cp::TApplication>()) {
      for (int32_t I = 0; I < App->ComponentCount(); ++I) {
        cp::TComponent* X = App->Components(I);
        if (X->Is<cp::TCustomForm>() || X->Is<cp::TDataModule>()) PlainResolveIn(X);
      }
    } else {
      PlainResolveIn(C);
    }
  } else if (cp::Screen) {
    for (int32_t I = 0; I < cp::Screen->CustomFormCount(); ++I)
      PlainResolveIn(cp::Screen->CustomForms(I));
    for (int32_t I = 0; I < cp::Screen->DataModuleCount(); ++I)
      PlainResolveIn(cp::Screen->DataModules(I));
  }
}

TPXPin* LiteralLookup(TPXPin* Pin, cp::TComponent* Root, const std::string& Name,
                      bool UseIndexNames) {
  cp::TStringList Candidates;
  if (Root && Root != RootOwner(Pin->OwnerComponent)) {
    if (Root->Name().empty()) return nullptr;  // an unnamed root is no other root's candidate
    CollectPinsFrom(Candidates, Root, Pin, ".", true, Root->Name(), UseIndexNames);
  } else
    CollectPinsInRoot(Candidates, Pin, ".", true, UseIndexNames);
  // The first exact match wins, letter case included.
  for (int32_t I = 0; I < Candidates.Count(); ++I)
    if (Candidates.Strings(I) == Name) return static_cast<TPXPin*>(Candidates.Objects(I));
  return nullptr;
}

TLiteralResolution::TLiteralResolution() {
  detail::PassProc = &LiteralPass;
  detail::LookupProc = &LiteralLookup;
  detail::Quiet = false;
  detail::Rootless = false;
}

TLiteralResolution::~TLiteralResolution() {
  // Clears the hooks instead of restoring earlier ones, so lifetimes must not overlap.
  detail::PassProc = nullptr;
  detail::LookupProc = nullptr;
  detail::Quiet = false;
  detail::Rootless = false;
}

}  // namespace plexa::test
