// What the component classes that this program has registered tell about a stored link: the
// stream type that the source pin would serve the sink pin with, and whether the link can be
// made at all.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include <plexa/pins/PlexaPins.h>

namespace formconv {

// Why the classes could never make a link: the listing's short tag and the report's text; both
// empty when they could.
struct TClassProblem {
  std::string Tag, Why;
};

// Needs the pin framework started. Creates one sample component of each class it is asked
// about (without an owner), and frees them when it ends.
class TClassStreamLabeler {
 public:
  TClassStreamLabeler() = default;
  TClassStreamLabeler(const TClassStreamLabeler&) = delete;
  TClassStreamLabeler& operator=(const TClassStreamLabeler&) = delete;
  ~TClassStreamLabeler();

  // The registered name of the first stream type of the source pin that the sink pin supports
  // (its GUID when it has no name), "no common stream type" when there is none, and the empty
  // text when either class or pin is unknown.
  const std::string& Label(std::string_view SourceClass, std::string_view SourcePin,
                           std::string_view SinkClass, std::string_view SinkPin);
  // Why a link between the two pins can never be made (a class that publishes no such pin, a
  // pin of the wrong kind, no stream type in common), or nothing when it can be or either class
  // is unknown.
  const TClassProblem& Check(std::string_view SourceClass, std::string_view SourcePin,
                             std::string_view SinkClass, std::string_view SinkPin);

 private:
  plexa::TPXPin* PinOf(const std::string& ClassName, const std::string& Pin);
  std::string FindLabel(const std::string& SourceClass, const std::string& SourcePin,
                        const std::string& SinkClass, const std::string& SinkPin);
  TClassProblem FindProblem(const std::string& SourceClass, const std::string& SourcePin,
                            const std::string& SinkClass, const std::string& SinkPin);

  std::map<std::string, cp::TComponent*> FSamples;  // nil for a class that cannot be created
  // The answers so far: a form repeats the same few pairs of classes and pins many times.
  using TKey = std::tuple<std::string, std::string, std::string, std::string>;
  using TView = std::tuple<std::string_view, std::string_view, std::string_view, std::string_view>;
  // Orders keys and the views they are looked up by alike.
  struct TKeyLess {
    using is_transparent = void;
    static TView View(const TKey& K) {
      return {std::get<0>(K), std::get<1>(K), std::get<2>(K), std::get<3>(K)};
    }
    static const TView& View(const TView& V) { return V; }
    template <class A, class B>
    bool operator()(const A& X, const B& Y) const {
      return View(X) < View(Y);
    }
  };
  template <class T>
  using TAnswers = std::map<TKey, T, TKeyLess>;
  TAnswers<std::string> FLabels;
  TAnswers<TClassProblem> FProblems;
  // The answer kept in Answers for the pair, found by Find the first time it is asked for.
  template <class T>
  using TFind = T (TClassStreamLabeler::*)(const std::string&, const std::string&,
                                           const std::string&, const std::string&);
  template <class T>
  const T& Answer(TAnswers<T>& Answers, const TView& Pair, TFind<T> Find);
};

}  // namespace formconv
