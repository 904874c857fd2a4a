/// @file
/// Threads. Components, forms, pins and the widget set belong to one thread, the GUI thread: the
/// one that runs the message loop. Other threads hand work to it by posting (TWidgetSet::Post,
/// and for values a posting source pin); the framework's operations check, in builds with thread
/// checks, that they are called on the GUI thread, and refuse with EThreadError when not.
#pragma once

#include <atomic>

#include <plexa/platform/core/Errors.h>

/// Thread checks are on in every build: the check is a comparison of two addresses, under 1 % of a
/// send to 16 sinks (pins_bench). Define PLX_THREAD_CHECKS as 0 to leave them out.
#ifndef PLX_THREAD_CHECKS
#define PLX_THREAD_CHECKS 1
#endif

namespace cp {

/// A framework operation called on another thread than the GUI thread.
class EThreadError : public EInvalidOperation {
 public:
  using EInvalidOperation::EInvalidOperation;  ///< Takes the message, as Exception does.
};

namespace detail {
// A thread's own address, and the GUI thread's one: a thread is the GUI thread when the two are
// one. The thread pointer is one register read; the address of a variable of every thread is
// the fallback, which code in a shared library gets from a call to the dynamic linker.
extern constinit thread_local const char ThreadMark;
#if defined(__has_builtin) && (defined(__x86_64__) || defined(__aarch64__))
#if __has_builtin(__builtin_thread_pointer)
#define PLX_DETAIL_THREAD_POINTER 1
#endif
#endif
inline const void* ThreadAddress() noexcept {
#ifdef PLX_DETAIL_THREAD_POINTER
  return __builtin_thread_pointer();
#else
  return &ThreadMark;
#endif
}
extern std::atomic<const void*> GuiThreadMark;
[[noreturn]] void RaiseNotGuiThread(const char* What);
}  // namespace detail

/// Whether the calling thread is the GUI thread: the thread that started the program (that ran
/// static initialisation, then main), unless SetGuiThread named another.
inline bool IsGuiThread() noexcept {
  return detail::ThreadAddress() == detail::GuiThreadMark.load(std::memory_order_relaxed);
}
/// Makes the calling thread the GUI thread, for a program that runs its message loop on another
/// thread than the one that started it; call it before the program's units start.
void SetGuiThread() noexcept;

/// Whether this build checks threads (PLX_THREAD_CHECKS).
inline constexpr bool ThreadChecks = PLX_THREAD_CHECKS != 0;

/// Called on another thread than the GUI thread, raises EThreadError naming What; in builds
/// without thread checks it does nothing. A component's own GUI-thread operations may call it.
inline void CheckGuiThread(const char* What) {
  if constexpr (ThreadChecks)
    if (!IsGuiThread()) [[unlikely]]
      detail::RaiseNotGuiThread(What);
}

}  // namespace cp
