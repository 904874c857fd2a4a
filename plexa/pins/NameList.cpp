/*
 * Keeps names sorted by their upper-case keys in short runs, so that a name is found by key or by
 * position and a change moves few entries. FRuns holds the entries, FLast the last key of each
 * run, by which a key finds its run, and FTree a Fenwick tree of run lengths, which turns
 * positions into runs and back. Add and Delete must keep the three in step: they patch them for a
 * change within a run and call Recount when a run comes or goes.
 */
#include <plexa/pins/NameList.h>

#include <algorithm>

#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Text.h>

namespace plexa {

namespace {
// Runs split in two at twice this length: short, so that adding or deleting a name moves few;
// runs come and go once per that many changes, and rebuild the tree of lengths when they do.
constexpr size_t RunLength = 32;
uint64_t LastVersion = 0;

// The upper-case form of S, which compares as the letter-case-blind text comparison does.
// Short names are folded in Buffer.
std::string_view Folded(std::string_view S, char (&Buffer)[64], std::string& Long) {
  // The result views Buffer or Long, so both must outlive it.
  if (S.size() > sizeof Buffer) {
    Long = cp::UpperCase(S);
    return Long;
  }
  for (size_t I = 0; I < S.size(); ++I) {
    const char C = S[I];
    Buffer[I] = C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C;
  }
  return {Buffer, S.size()};
}
// The first eight bytes of Key as a number, the first the highest, missing ones 0: heads that
// differ order their keys as the keys' bytes do.
uint64_t HeadOf(std::string_view Key) {
  uint64_t H = 0;
  for (size_t I = 0; I < 8; ++I)
    H = H << 8 | (I < Key.size() ? static_cast<unsigned char>(Key[I]) : 0u);
  return H;
}

// Equal heads decide nothing: "LABEL12.A" and "LABEL12.B" share their first eight bytes, so the
// whole keys are compared.
bool Below(uint64_t HA, std::string_view A, uint64_t HB, std::string_view B) {
  return HA != HB ? HA < HB : A < B;
}
}  // namespace

// Descends the tree by halving steps, skipping whole groups of runs that end at or before Index.
// With run lengths 3, 5, 2 the tree holds 3, 8, 2; Index 6 passes over the 3 and gives run 1,
// Offset 3. Index must be below FCount, or the result lies past the last run.
size_t TPXNameList::RunAt(int32_t Index, int32_t& Offset) const {
  const size_t R = FRuns.size();
  size_t Step = 1;
  while (Step * 2 <= R) Step *= 2;
  size_t Pos = 0;
  for (; Step > 0; Step /= 2)
    if (Pos + Step <= R && FTree[Pos + Step] <= Index) {
      Pos += Step;
      Index -= FTree[Pos];
    }
  Offset = Index;
  return Pos;
}

// Sums the lengths of the runs before Run, dropping the lowest set bit at each step.
int32_t TPXNameList::StartOf(size_t Run) const {
  int32_t Sum = 0;
  for (size_t I = Run; I > 0; I -= I & (~I + 1)) Sum += FTree[I];
  return Sum;
}

void TPXNameList::Resize(size_t Run, int32_t By) {
  for (size_t I = Run + 1; I < FTree.size(); I += I & (~I + 1)) FTree[I] += By;
  FCount += By;
}

// Each slot passes its finished sum up to the next, so one pass suffices. FCount is left alone, as
// splitting a run or dropping an empty one changes no total.
void TPXNameList::Recount() {
  const size_t R = FRuns.size();
  FTree.assign(R + 1, 0);
  for (size_t I = 1; I <= R; ++I) {
    FTree[I] += static_cast<int32_t>(FRuns[I - 1].size());
    const size_t Up = I + (I & (~I + 1));
    if (Up <= R) FTree[Up] += FTree[I];
  }
}

// A key above all others goes to the last run, which then grows at its end. There must be at least
// one run.
size_t TPXNameList::RunFor(uint64_t Head, std::string_view Key) const {
  const auto It = std::partition_point(FLast.begin(), FLast.end(), [Head, Key](const TLast& L) {
    return Below(L.Head, L.Key, Head, Key);
  });
  return It == FLast.end() ? FLast.size() - 1 : static_cast<size_t>(It - FLast.begin());
}

const std::string& TPXNameList::Strings(int32_t Index) const {
  if (Index < 0 || Index >= FCount) cp::RaiseListIndexError(Index);
  int32_t Offset;
  const size_t K = RunAt(Index, Offset);
  return FRuns[K][static_cast<size_t>(Offset)].Node->Name;
}

// Index is not checked here; the caller must pass a valid one.
detail::TNameWait& TPXNameList::WaitAt(int32_t Index) {
  int32_t Offset;
  const size_t K = RunAt(Index, Offset);
  return FRuns[K][static_cast<size_t>(Offset)].Node->Wait;
}

// When the key is absent, Index is where it would be inserted. Run is set only if there are runs.
bool TPXNameList::FindKey(std::string_view Key, int32_t& Index, size_t& Run) const {
  if (FRuns.empty()) {
    Index = 0;
    return false;
  }
  const uint64_t Head = HeadOf(Key);
  const size_t K = Run = RunFor(Head, Key);
  const std::vector<TEntry>& Entries = FRuns[K];
  const auto It = std::partition_point(Entries.begin(), Entries.end(), [Head, Key](const TEntry& A) {
    return Below(A.Head, A.Node->Key, Head, Key);
  });
  Index = StartOf(K) + static_cast<int32_t>(It - Entries.begin());
  return It != Entries.end() && It->Head == Head && It->Node->Key == Key;
}

bool TPXNameList::Find(std::string_view S, int32_t& Index) const {
  char Buffer[64];
  std::string Long;
  size_t Run;
  return FindKey(Folded(S, Buffer, Long), Index, Run);
}

int32_t TPXNameList::IndexOf(std::string_view S) const {
  int32_t Index;
  return Find(S, Index) ? Index : -1;
}

int32_t TPXNameList::Add(std::string S) {
  char Buffer[64];
  std::string Long;
  const std::string_view Key = Folded(S, Buffer, Long);
  int32_t Index;
  size_t K = 0;
  if (FindKey(Key, Index, K)) return Index;
  FVersion = ++LastVersion;
  // Key views Buffer or Long, not S, so S can be moved here.
  TEntry Entry{HeadOf(Key), std::make_unique<TNode>(std::string(Key), std::move(S))};
  Entry.Node->Wait.Name = Entry.Node->Name;
  if (FRuns.empty()) {
    FLast.push_back({Entry.Head, Entry.Node->Key});
    FRuns.emplace_back().push_back(std::move(Entry));
    FCount = 1;
    Recount();
    return 0;
  }
  std::vector<TEntry>& Run = FRuns[K];
  Run.insert(Run.begin() + (Index - StartOf(K)), std::move(Entry));
  FLast[K] = {Run.back().Head, Run.back().Node->Key};
  Resize(K, 1);
  if (Run.size() >= 2 * RunLength) {
    std::vector<TEntry> Upper(std::make_move_iterator(Run.begin() + RunLength),
                              std::make_move_iterator(Run.end()));
    Run.erase(Run.begin() + RunLength, Run.end());
    // The upper half inherits the old last key, so it is copied before FLast[K] changes.
    FLast.insert(FLast.begin() + static_cast<ptrdiff_t>(K + 1), FLast[K]);
    FLast[K] = {Run.back().Head, Run.back().Node->Key};
    // Run refers into FRuns, which this insertion may reallocate, so it must not be used
    // afterwards.
    FRuns.insert(FRuns.begin() + static_cast<ptrdiff_t>(K + 1), std::move(Upper));
    Recount();
  }
  return Index;
}

void TPXNameList::Delete(int32_t Index) {
  if (Index < 0 || Index >= FCount) cp::RaiseListIndexError(Index);
  FVersion = ++LastVersion;
  int32_t Offset;
  const size_t K = RunAt(Index, Offset);
  std::vector<TEntry>& Run = FRuns[K];
  Run.erase(Run.begin() + Offset);
  Resize(K, -1);
  if (!Run.empty()) {
    FLast[K] = {Run.back().Head, Run.back().Node->Key};
  } else {
    // An empty run has no last key to search by, so it goes from both vectors.
    FRuns.erase(FRuns.begin() + static_cast<ptrdiff_t>(K));
    FLast.erase(FLast.begin() + static_cast<ptrdiff_t>(K));
    Recount();
  }
}

}  // namespace plexa
