/*
 * Holds the installed widget set and the lists of windows and timers that must move when it
 * changes, and measures text through that set or by a fixed rule when there is none.
 */
#include <plexa/platform/forms/WidgetSet.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <plexa/platform/core/List.h>
#include <plexa/platform/forms/Controls.h>
#include <plexa/platform/forms/PeerRegistry.h>
#include <plexa/platform/forms/Timer.h>

namespace cp {

namespace {
TWidgetSet* Current = nullptr;

std::vector<TControl*>& TopLevelPeers() {
  static std::vector<TControl*> V;
  return V;
}
std::vector<TTimer*>& Timers() {
  static std::vector<TTimer*> V;
  return V;
}
}  // namespace

namespace detail {
void AddTopLevelPeer(TControl* Control) {
  TopLevelPeers().push_back(Control);
}
void RemoveTopLevelPeer(TControl* Control) {
  EraseNewest(TopLevelPeers(), Control);
}
void AddTimer(TTimer* Timer) {
  Timers().push_back(Timer);
}
void RemoveTimer(TTimer* Timer) {
  EraseNewest(Timers(), Timer);
}
}  // namespace detail

TWidgetSet* WidgetSet() {
  return Current;
}

void SetWidgetSet(TWidgetSet* WS) {
  if (WS == Current) return;
  // A copy, because destroying and making handles can change the registered list during the loops,
  // and the second loop needs the windows that had peers before.
  std::vector<TControl*> Windows = TopLevelPeers();
  for (TControl* W : Windows) W->DestroyHandle();
  for (TTimer* T : Timers()) T->FPeer.reset();
  // Switched only after the old peers are gone and before new ones are made, since UpdateTimer
  // asks WidgetSet() for the set to use.
  Current = WS;
  for (TControl* W : Windows)
    if (W->Visible()) W->HandleNeeded();
  for (TTimer* T : Timers()) T->UpdateTimer();
}

TSize FixedTextExtent(const TFont& Font, std::string_view Text) {
  int32_t H = Font.Height();
  int32_t Line = H < 0 ? RoundedInt32(-static_cast<double>(H) * 13.0 / 11.0) : H;
  if (Line <= 0) Line = 13;
  // Height -11 gives a line of 13 and a width of 6, so "abc" measures 18 by 13. The minimum of 1
  // also keeps the division below from dividing by zero.
  int32_t CharWidth = std::max<int32_t>(1, RoundedInt32(Line * 6.0 / 13.0));
  // Characters, not bytes: UTF-8 continuation bytes do not count.
  int64_t Chars = 0;
  for (char C : Text)
    if ((static_cast<unsigned char>(C) & 0xC0) != 0x80) ++Chars;
  return {Chars > INT32_MAX / CharWidth ? INT32_MAX : static_cast<int32_t>(Chars * CharWidth),
          Line};
}

TSize TextExtent(const TFont& Font, std::string_view Text) {
  return Current ? Current->TextExtent(Font, Text) : FixedTextExtent(Font, Text);
}

}  // namespace cp
