// Labels links of the link graph by the stream type that the source pin would serve the sink
// pin with, for the component classes that this program has registered.
#pragma once

#include <map>
#include <string>

#include <plexa/pins/PlexaPins.h>

namespace formconv {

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
  std::string Label(const std::string& SourceClass, const std::string& SourcePin,
                    const std::string& SinkClass, const std::string& SinkPin);

 private:
  plexa::TPXPin* PinOf(const std::string& ClassName, const std::string& Pin);
  std::map<std::string, cp::TComponent*> FSamples;  // nil for a class that cannot be created
};

}  // namespace formconv
