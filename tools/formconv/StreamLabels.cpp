/*
 * Tells what a link between two published pins would carry, or why it cannot be made, by looking
 * at sample components created from the registered classes. Label and Check pass their four names
 * to Answer, which calls FindLabel or FindProblem on a miss and keeps the result. Both reach the
 * pins through PinOf, which creates the sample of a class the first time it is named and keeps it
 * in FSamples.
 */
#include "StreamLabels.h"

namespace formconv {

// The samples have no owner that would free them. A null entry stands for a class that gave no
// sample.
TClassStreamLabeler::~TClassStreamLabeler() {
  for (auto& [Name, C] : FSamples)
    if (C) C->Free();
}

// Null means either that the class has no sample or that the sample publishes no such pin;
// FindProblem tells the two apart through FSamples.
plexa::TPXPin* TClassStreamLabeler::PinOf(const std::string& ClassName, const std::string& Pin) {
  auto It = FSamples.find(ClassName);
  if (It == FSamples.end()) {
    cp::TComponent* C = nullptr;
    cp::TClass K = cp::GetClass(ClassName);
    try {
      if (K && K->Create) C = K->Create(nullptr);
    } catch (const std::exception&) {
      C = nullptr;  // a class that cannot stand alone gives no labels
    }
    // A null is stored too, so a class that failed is not tried again by this labeler.
    It = FSamples.emplace(ClassName, C).first;
  }
  if (!It->second) return nullptr;
  cp::TStringList Entries;
  plexa::ListPinProperties(It->second, "TPXPin", Entries, true);
  const int32_t I = Entries.IndexOf(Pin);
  return I < 0 ? nullptr : dynamic_cast<plexa::TPXPin*>(Entries.Objects(I));
}

template <class T>
const T& TClassStreamLabeler::Answer(TAnswers<T>& Answers, const TView& Pair, TFind<T> Find) {
  // The lookup compares views, so a repeated question copies no strings.
  auto It = Answers.find(Pair);
  if (It == Answers.end()) {
    TKey Key{std::get<0>(Pair), std::get<1>(Pair), std::get<2>(Pair), std::get<3>(Pair)};
    T Found = (this->*Find)(std::get<0>(Key), std::get<1>(Key), std::get<2>(Key), std::get<3>(Key));
    // Key is moved only after Find has returned, since Find reads its strings by reference. Map
    // entries stay in place when others are added, so the returned reference lives as long as the
    // labeler.
    It = Answers.emplace(std::move(Key), std::move(Found)).first;
  }
  return It->second;
}

const std::string& TClassStreamLabeler::Label(std::string_view SourceClass,
                                              std::string_view SourcePin,
                                              std::string_view SinkClass,
                                              std::string_view SinkPin) {
  return Answer(FLabels, TView(SourceClass, SourcePin, SinkClass, SinkPin),
                &TClassStreamLabeler::FindLabel);
}

const TClassProblem& TClassStreamLabeler::Check(std::string_view SourceClass,
                                                std::string_view SourcePin,
                                                std::string_view SinkClass,
                                                std::string_view SinkPin) {
  return Answer(FProblems, TView(SourceClass, SourcePin, SinkClass, SinkPin),
                &TClassStreamLabeler::FindProblem);
}

std::string TClassStreamLabeler::FindLabel(const std::string& SourceClass,
                                           const std::string& SourcePin,
                                           const std::string& SinkClass,
                                           const std::string& SinkPin) {
  // The label that the live graph of a program gives the link between such pins.
  plexa::TPXPin* Source = PinOf(SourceClass, SourcePin);
  return plexa::StreamTypeLabel(Source, PinOf(SinkClass, SinkPin));
}

TClassProblem TClassStreamLabeler::FindProblem(const std::string& SourceClass,
                                               const std::string& SourcePin,
                                               const std::string& SinkClass,
                                               const std::string& SinkPin) {
  const bool Known = cp::GetClass(SourceClass) && cp::GetClass(SinkClass);
  if (!Known) return {};
  plexa::TPXPin* Source = PinOf(SourceClass, SourcePin);
  plexa::TPXPin* Sink = PinOf(SinkClass, SinkPin);
  // Both PinOf calls above have made the entries that are read here. Without a sample nothing can
  // be said against the link.
  if (!FSamples[SourceClass] || !FSamples[SinkClass]) return {};
  if (!Source) return {"no such pin", SourceClass + " publishes no pin " + SourcePin};
  if (!Sink) return {"no such pin", SinkClass + " publishes no pin " + SinkPin};
  auto* S = dynamic_cast<plexa::TPXSourcePin*>(Source);
  auto* K = dynamic_cast<plexa::TPXSinkPin*>(Sink);
  if (!S) return {"not a source pin", SourcePin + " of " + SourceClass + " is not a source pin"};
  if (!K) return {"not a sink pin", SinkPin + " of " + SinkClass + " is not a sink pin"};
  if (!K->CanLinkWith(S))
    return {"no common stream type", SinkPin + " of " + SinkClass + " cannot be linked with " +
                                         SourcePin + " of " + SourceClass +
                                         ": no stream type in common"};
  return {};
}

}  // namespace formconv
