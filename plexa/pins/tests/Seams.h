// What a test-only build of the pins library (PLX_TEST_SEAMS) adds: places where a test puts
// plain versions of the resolution pass and the name lookup to compare the framework's with, and
// a look into the bookkeeping of due retries. The library that is installed has none of it.
#pragma once

#include <cstddef>
#include <string>

#include <plexa/platform/core/Component.h>

namespace plexa {
class TPXPin;
}

namespace plexa::detail {

// With a pass of their own in place, every look at links runs it.
using TPassProc = void (*)(cp::TComponent* C);
using TLookupProc = TPXPin* (*)(TPXPin* Pin, cp::TComponent* Root, const std::string& Name,
                                bool UseIndexNames);
extern TPassProc PassProc;
extern TLookupProc LookupProc;

// A planted fault, to show that the comparison with the plain pass catches it: a member whose
// retry ended with an error is not kept due.
extern bool ForgetFailedRetries;
// Another, to show that the comparison of linking a sink that keeps TPXPin's QueryInterface (one
// walk of the source's stream types) with linking one that asks its own catches it: the one walk
// takes the source's first stream type whether the sink supports it or not.
extern bool OneWalkTakesTheFirstType;
// Another, for the comparison of the stream-type searches that keep their answer per asked class
// with plain searches: a kept answer is used after stream types were added.
extern bool KeptAnswersOutliveNewTypes;

// How many resolution passes have begun (passes that return at once are not counted).
size_t PassCount();

// How many component names pending names wait under, and how many wait under one of them.
size_t AwaitedNameCount();
size_t WaitersUnder(const std::string& ComponentName);

}  // namespace plexa::detail
