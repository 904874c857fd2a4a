#include <plexa/pins/NameList.h>

#include <algorithm>

#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Text.h>

namespace plexa {

namespace {
// Runs split in two at twice this length; short enough that moving one is cheap, long enough
// that the table of runs stays small.
constexpr size_t RunLength = 16;
uint64_t LastVersion = 0;

// The upper-case form of S, which compares as the letter-case-blind text comparison does.
// Short names are folded in Buffer.
std::string_view Folded(std::string_view S, char (&Buffer)[64], std::string& Long) {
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
}  // namespace

size_t TPXNameList::RunAt(int32_t Index) const {
  return static_cast<size_t>(std::upper_bound(FStarts.begin(), FStarts.end(), Index) -
                             FStarts.begin()) -
         1;
}

size_t TPXNameList::RunFor(std::string_view Key) const {
  const auto It = std::partition_point(FRuns.begin(), FRuns.end(), [Key](const auto& Run) {
    return std::string_view(Run.back().Key) < Key;
  });
  return It == FRuns.end() ? FRuns.size() - 1 : static_cast<size_t>(It - FRuns.begin());
}

void TPXNameList::Shift(size_t FromRun, int32_t By) {
  for (size_t K = FromRun; K < FStarts.size(); ++K) FStarts[K] += By;
  FCount += By;
}

const std::string& TPXNameList::Strings(int32_t Index) const {
  if (Index < 0 || Index >= FCount) cp::RaiseListIndexError(Index);
  const size_t K = RunAt(Index);
  return FRuns[K][static_cast<size_t>(Index - FStarts[K])].Name;
}

bool TPXNameList::FindKey(std::string_view Key, int32_t& Index) const {
  if (FRuns.empty()) {
    Index = 0;
    return false;
  }
  const size_t K = RunFor(Key);
  const std::vector<TEntry>& Run = FRuns[K];
  const auto It = std::lower_bound(Run.begin(), Run.end(), Key, [](const TEntry& A,
                                                                  std::string_view B) {
    return std::string_view(A.Key) < B;
  });
  Index = FStarts[K] + static_cast<int32_t>(It - Run.begin());
  return It != Run.end() && It->Key == Key;
}

bool TPXNameList::Find(std::string_view S, int32_t& Index) const {
  char Buffer[64];
  std::string Long;
  return FindKey(Folded(S, Buffer, Long), Index);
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
  if (FindKey(Key, Index)) return Index;
  FVersion = ++LastVersion;
  TEntry Entry{std::string(Key), std::move(S)};
  if (FRuns.empty()) {
    FRuns.emplace_back().push_back(std::move(Entry));
    FStarts.push_back(0);
    FCount = 1;
    return 0;
  }
  const size_t K = RunFor(Entry.Key);
  std::vector<TEntry>& Run = FRuns[K];
  Run.insert(Run.begin() + (Index - FStarts[K]), std::move(Entry));
  Shift(K + 1, 1);
  if (Run.size() >= 2 * RunLength) {
    std::vector<TEntry> Upper(std::make_move_iterator(Run.begin() + RunLength),
                              std::make_move_iterator(Run.end()));
    Run.erase(Run.begin() + RunLength, Run.end());
    FRuns.insert(FRuns.begin() + static_cast<ptrdiff_t>(K + 1), std::move(Upper));
    FStarts.insert(FStarts.begin() + static_cast<ptrdiff_t>(K + 1),
                   FStarts[K] + static_cast<int32_t>(RunLength));
  }
  return Index;
}

void TPXNameList::Delete(int32_t Index) {
  if (Index < 0 || Index >= FCount) cp::RaiseListIndexError(Index);
  FVersion = ++LastVersion;
  const size_t K = RunAt(Index);
  std::vector<TEntry>& Run = FRuns[K];
  Run.erase(Run.begin() + (Index - FStarts[K]));
  Shift(K + 1, -1);
  if (Run.empty()) {
    FRuns.erase(FRuns.begin() + static_cast<ptrdiff_t>(K));
    FStarts.erase(FStarts.begin() + static_cast<ptrdiff_t>(K));
  }
}

}  // namespace plexa
