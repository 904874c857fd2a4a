// Inside the forms layer: the peers that a change of widget set has to move.
#pragma once

namespace cp {
class TControl;
class TTimer;
namespace detail {
// Top-level controls (windows) that hold a peer.
void AddTopLevelPeer(TControl* Control);
void RemoveTopLevelPeer(TControl* Control);
// Every timer that exists.
void AddTimer(TTimer* Timer);
void RemoveTimer(TTimer* Timer);
}  // namespace detail
}  // namespace cp
