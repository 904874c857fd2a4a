// Every truncation and every single-byte change of the demo's embedded description, put through
// the conversion to text and through reading Form1 (ticks, writing back, freeing): each case ends
// cleanly, and leaves no allocation behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/tests/DemoFormCase.h"

// Live allocations made through operator new, so that a case that leaks shows in every build,
// not only under the leak checker. Backed by malloc, which the sanitizers watch.
namespace {
std::atomic<int64_t> LiveAllocations{0};

void* Allocate(std::size_t Size, std::size_t Alignment) {
  if (Size == 0) Size = 1;
  void* P = Alignment > alignof(std::max_align_t)
                ? std::aligned_alloc(Alignment, (Size + Alignment - 1) / Alignment * Alignment)
                : std::malloc(Size);
  if (!P) throw std::bad_alloc();
  LiveAllocations.fetch_add(1, std::memory_order_relaxed);
  return P;
}

void Release(void* P) noexcept {
  if (!P) return;
  LiveAllocations.fetch_sub(1, std::memory_order_relaxed);
  std::free(P);
}
}  // namespace

void* operator new(std::size_t N) { return Allocate(N, 0); }
void* operator new[](std::size_t N) { return Allocate(N, 0); }
void* operator new(std::size_t N, std::align_val_t A) {
  return Allocate(N, static_cast<std::size_t>(A));
}
void* operator new[](std::size_t N, std::align_val_t A) {
  return Allocate(N, static_cast<std::size_t>(A));
}
void* operator new(std::size_t N, const std::nothrow_t&) noexcept {
  try {
    return Allocate(N, 0);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t N, const std::nothrow_t&) noexcept {
  try {
    return Allocate(N, 0);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* P) noexcept { Release(P); }
void operator delete[](void* P) noexcept { Release(P); }
void operator delete(void* P, std::size_t) noexcept { Release(P); }
void operator delete[](void* P, std::size_t) noexcept { Release(P); }
void operator delete(void* P, std::align_val_t) noexcept { Release(P); }
void operator delete[](void* P, std::align_val_t) noexcept { Release(P); }
void operator delete(void* P, std::size_t, std::align_val_t) noexcept { Release(P); }
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept { Release(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { Release(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { Release(P); }

namespace {

using demo_case::TCaseResult;

struct TCounts {
  int64_t Cases = 0, Converted = 0, Read = 0, Written = 0, TickErrors = 0;
};

class DescriptionSweepTest : public ::testing::TestWithParam<int> {
 protected:
  static constexpr int Shards = 8;

  // Runs one case; a fault or a leak fails the test, naming the case.
  void RunCase(std::span<const uint8_t> Data, const std::string& Name) {
    ++Counts.Cases;
    int64_t Leaked = 0;
    // A first run may build something once for good (a class's description, a cached name);
    // what a second run of the same case leaves behind as well is a leak.
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
      const int64_t Before = LiveAllocations.load();
      std::string Fault;
      {
        TCaseResult R = Rig.Run(Data);
        if (Attempt == 0) {
          Counts.Converted += R.Converted;
          Counts.Read += R.Read;
          Counts.Written += R.Written;
          Counts.TickErrors += R.TickErrors;
        }
        Fault = std::move(R.Fault);
      }
      if (!Fault.empty()) {
        ADD_FAILURE() << Name << ": " << Fault;
        return;
      }
      Leaked = LiveAllocations.load() - Before;
      if (Leaked == 0) return;
    }
    ADD_FAILURE() << Name << ": " << Leaked << " allocations left behind";
  }

  void Report(const char* What) const {
    std::printf("%s: %lld cases, %lld converted to text, %lld read, %lld written back, "
                "%lld ticks with an error\n",
                What, static_cast<long long>(Counts.Cases), static_cast<long long>(Counts.Converted),
                static_cast<long long>(Counts.Read), static_cast<long long>(Counts.Written),
                static_cast<long long>(Counts.TickErrors));
  }

  // The program's units run for the whole suite.
  static void SetUpTestSuite() { RigInstance = new demo_case::TDemoRig; }
  static void TearDownTestSuite() {
    delete RigInstance;
    RigInstance = nullptr;
  }

  static demo_case::TDemoRig* RigInstance;
  demo_case::TDemoRig& Rig = *RigInstance;
  TCounts Counts;
};

demo_case::TDemoRig* DescriptionSweepTest::RigInstance = nullptr;

TEST_F(DescriptionSweepTest, TheDescriptionItselfReadsTicksAndWritesBack) {
  const std::vector<uint8_t>& D = Rig.Original();
  TCaseResult R = Rig.Run(D);
  EXPECT_EQ(R.Fault, "");
  EXPECT_TRUE(R.Converted);
  EXPECT_TRUE(R.Read);
  EXPECT_TRUE(R.Written);
  EXPECT_EQ(R.TickErrors, 0);
}

TEST_F(DescriptionSweepTest, EveryTruncation) {
  const std::vector<uint8_t>& D = Rig.Original();
  for (size_t Length = 0; Length < D.size(); ++Length)
    RunCase(std::span(D.data(), Length), "truncated to " + std::to_string(Length) + " bytes");
  EXPECT_EQ(Counts.Read, 0);  // the description fills its bytes: no shorter one reads
  Report("truncations");
}

TEST_P(DescriptionSweepTest, EverySingleByteChange) {
  std::vector<uint8_t> D = Rig.Original();
  const size_t From = D.size() * static_cast<size_t>(GetParam()) / Shards;
  const size_t To = D.size() * static_cast<size_t>(GetParam() + 1) / Shards;
  for (size_t At = From; At < To; ++At) {
    const uint8_t Was = D[At];
    for (int V = 0; V < 256; ++V) {
      if (V == Was) continue;
      D[At] = static_cast<uint8_t>(V);
      RunCase(D, "byte " + std::to_string(At) + " set to " + std::to_string(V));
    }
    D[At] = Was;
  }
  EXPECT_EQ(Counts.Cases, static_cast<int64_t>(To - From) * 255);
  const std::string What = "byte changes at " + std::to_string(From) + ".." +
                           std::to_string(To - 1) + " of " + std::to_string(D.size());
  Report(What.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shard, DescriptionSweepTest, ::testing::Range(0, 8));

}  // namespace
