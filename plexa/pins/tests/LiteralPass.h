// The resolution pass and the name lookup written plainly: every pass retries every member of
// every registry against every root, every lookup collects the whole candidate list and scans
// it. The framework's own pass and lookup must make the same links, in the same order, with the
// same announcements; tests put these in their place to compare.
#pragma once

#include <string>

#include <plexa/pins/PlexaPins.h>

namespace plexa::test {

void LiteralPass(cp::TComponent* C);
TPXPin* LiteralLookup(TPXPin* Pin, cp::TComponent* Root, const std::string& Name,
                      bool UseIndexNames);

// Puts the plain pass and lookup in place for its lifetime.
class TLiteralResolution {
 public:
  TLiteralResolution();
  ~TLiteralResolution();
  TLiteralResolution(const TLiteralResolution&) = delete;
  TLiteralResolution& operator=(const TLiteralResolution&) = delete;
};

}  // namespace plexa::test
