#include <plexa/platform/core/Threads.h>

#include <string>

namespace cp {

namespace detail {

constinit thread_local const char ThreadMark = 0;
// Made while the program starts, on the thread that starts it.
std::atomic<const void*> GuiThreadMark{ThreadAddress()};

void RaiseNotGuiThread(const char* What) {
  throw EThreadError(std::string(What) +
                     " called on another thread than the GUI thread: components, forms and "
                     "pins belong to the GUI thread; other threads hand it values with "
                     "TPXPostingSourcePin::Post, or work with TWidgetSet::Post");
}

}  // namespace detail

void SetGuiThread() noexcept {
  detail::GuiThreadMark.store(detail::ThreadAddress(), std::memory_order_relaxed);
}

}  // namespace cp
