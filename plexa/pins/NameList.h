// A sorted list of names, letter case ignored, each held once, read by position: what a source
// pin keeps of the sink names it still waits for. Long lists gain and lose names one at a time
// in arbitrary places while they are read, so the names are kept in short sorted runs: adding or
// deleting one moves a run's worth of entries, not the whole list; an entry is a pointer, so that
// moving it costs no more than a word. Each name is held with its letters in upper case, so that
// searching compares bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cp {
class TObject;
}

namespace plexa {

namespace detail {
// The bookkeeping of the registries (Registries.cpp) for one pending name: the component names
// it waits under. A source's pending name keeps it in its entry of the list, so that it needs no
// table of its own and goes with the name.
struct TMember;
struct TNameWait;
struct TWaitList;
// One of a name's (at most two) places in the lists of waiters.
struct TWaitSlot {
  TNameWait* Wait = nullptr;
  std::pair<const std::string, TWaitList>* Node = nullptr;  // nil: not filed
  TWaitSlot* Prev = nullptr;
  TWaitSlot* Next = nullptr;
};
struct TNameWait {
  const cp::TObject* Obj = nullptr;
  TMember* Member = nullptr;  // a source's name: nil while its member does not wait for it
  std::string_view Name;  // a source's name: set by its list, for the entry's life
  TWaitSlot Slot[2];
  TNameWait* Prev = nullptr;  // a source's name: its member's other waits
  TNameWait* Next = nullptr;
};
// A source's name went with its entry: its wait leaves the registries' lists.
void NameWaitGone(TNameWait& W);
}  // namespace detail

class TPXNameList {
 public:
  int32_t Count() const { return FCount; }
  bool Empty() const { return FCount == 0; }
  // Positions outside 0 .. Count - 1 raise EListError.
  const std::string& Strings(int32_t Index) const;
  // Adds S at its sorted place, unless a name equal to it but for letter case is held. Answers
  // the position of S, or of the name already held.
  int32_t Add(std::string S);
  void Delete(int32_t Index);
  // Index receives the position of S, or where it would go.
  bool Find(std::string_view S, int32_t& Index) const;
  int32_t IndexOf(std::string_view S) const;
  // Changes with every name added or deleted, and differs between lists that held names: equal
  // versions of the list a pointer shows mean that its positions still hold.
  uint64_t Version() const { return FVersion; }
  // For the registries: the wait kept with the name at Index (0 .. Count - 1, unchecked).
  detail::TNameWait& WaitAt(int32_t Index);

 private:
  struct TNode {
    TNode(std::string AKey, std::string AName) : Key(std::move(AKey)), Name(std::move(AName)) {}
    std::string Key;  // Name in upper case: byte order is the order of the list
    std::string Name;
    detail::TNameWait Wait;
    ~TNode() {
      if (Wait.Member) detail::NameWaitGone(Wait);
    }
  };
  // An entry carries the first bytes of its key, so that a search reads the node only to settle
  // a tie.
  struct TEntry {
    uint64_t Head = 0;  // see HeadOf
    std::unique_ptr<TNode> Node;
  };
  struct TLast {
    uint64_t Head = 0;
    std::string_view Key;
  };
  // The run that holds position Index (0 .. Count - 1), and Index's place in it.
  size_t RunAt(int32_t Index, int32_t& Offset) const;
  int32_t StartOf(size_t Run) const;  // the position of the run's first name
  // The first run whose last name is not below Key, or the last run.
  size_t RunFor(uint64_t Head, std::string_view Key) const;
  // Run receives the run that holds Key or would (none when the list is empty).
  bool FindKey(std::string_view Key, int32_t& Index, size_t& Run) const;
  void Resize(size_t Run, int32_t By);  // the run gained or lost names
  void Recount();                       // runs came or went

  std::vector<std::vector<TEntry>> FRuns;  // none empty
  // The last key of each run, side by side, so that finding a run reads no entry.
  std::vector<TLast> FLast;
  // The run lengths as a binary indexed tree (entry i sums the i & -i runs that end at run
  // i - 1), so that a position's run and a run's position take logarithmic time.
  std::vector<int32_t> FTree;
  int32_t FCount = 0;
  uint64_t FVersion = 0;
};

}  // namespace plexa
