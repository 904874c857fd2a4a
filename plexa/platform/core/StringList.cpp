/*
 * Owns a vector of heap-allocated items, each a string with a borrowed object pointer. In sorted
 * mode AddObject and IndexOf go through Find, a binary search that works only while the items are
 * ordered by Compare. That is why SetString and Insert refuse a sorted list, and why a change of
 * letter case sorts it again.
 */
#include <plexa/platform/core/StringList.h>

#include <algorithm>
#include <memory>

#include <plexa/platform/core/Errors.h>
#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Text.h>

namespace cp {

void RaiseListIndexError(int32_t Index) {
  throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

TStringList::TStringList(const TStringList& Other)
    : FSorted(Other.FSorted), FCaseSensitive(Other.FCaseSensitive), FDuplicates(Other.FDuplicates) {
  FItems.reserve(Other.FItems.size());
  for (const TItem* I : Other.FItems) {
    auto Copy = std::make_unique<TItem>(*I);
    FItems.push_back(Copy.get());
    Copy.release();
  }
}

TStringList::TStringList(TStringList&& Other) noexcept
    : FItems(std::move(Other.FItems)),
      FSorted(Other.FSorted),
      FCaseSensitive(Other.FCaseSensitive),
      FDuplicates(Other.FDuplicates) {
  // Ownership of the items has moved, so Other must hold no pointers that its destructor would
  // delete a second time.
  Other.FItems.clear();
}

TStringList& TStringList::operator=(const TStringList& Other) {
  if (this != &Other) {
    // The copy is built in full first, so an exception while copying leaves this list as it was.
    TStringList Copy(Other);
    *this = std::move(Copy);
  }
  return *this;
}

TStringList& TStringList::operator=(TStringList&& Other) noexcept {
  if (this != &Other) {
    // The items held so far must be freed here: replacing the vector drops only their pointers.
    Clear();
    FItems = std::move(Other.FItems);
    Other.FItems.clear();
    FSorted = Other.FSorted;
    FCaseSensitive = Other.FCaseSensitive;
    FDuplicates = Other.FDuplicates;
  }
  return *this;
}

void TStringList::Clear() {
  for (TItem* I : FItems) delete I;
  FItems.clear();
}

void TStringList::Check(int32_t Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
}

const std::string& TStringList::Strings(int32_t Index) const {
  Check(Index);
  return FItems[static_cast<size_t>(Index)]->S;
}

void TStringList::SetString(int32_t Index, std::string S) {
  Check(Index);
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  FItems[static_cast<size_t>(Index)]->S = std::move(S);
}

TObject* TStringList::Objects(int32_t Index) const {
  Check(Index);
  return FItems[static_cast<size_t>(Index)]->Obj;
}

void TStringList::SetObject(int32_t Index, TObject* Obj) {
  Check(Index);
  FItems[static_cast<size_t>(Index)]->Obj = Obj;
}

int TStringList::Compare(std::string_view A, std::string_view B) const {
  if (FCaseSensitive) return A.compare(B) < 0 ? -1 : (A == B ? 0 : 1);
  return CompareText(A, B);
}

int32_t TStringList::AddObject(std::string S, TObject* Obj) {
  if (!FSorted) {
    // The unique_ptr keeps the item until the vector holds its pointer, so if growing the vector
    // throws, the item is freed.
    auto Item = std::make_unique<TItem>(TItem{std::move(S), Obj});
    FItems.push_back(Item.get());
    Item.release();
    return Count() - 1;
  }
  int32_t Index;
  // Find sets Index whether or not S is held. An accepted duplicate goes in front of its equals:
  // adding "B" to "a", "b" under dupAccept, ignoring letter case, puts it at 1.
  if (Find(S, Index)) {
    switch (FDuplicates) {
      case TDuplicates::dupIgnore:
        return Index;
      case TDuplicates::dupError:
        throw EListError("String list does not allow duplicates");
      case TDuplicates::dupAccept:
        break;
    }
  }
  auto Item = std::make_unique<TItem>(TItem{std::move(S), Obj});
  FItems.insert(FItems.begin() + Index, Item.get());
  Item.release();
  return Index;
}

void TStringList::Insert(int32_t Index, std::string S, TObject* Obj) {
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  // Index equal to Count is let through, as it means appending; Check would reject it.
  if (Index != Count()) Check(Index);
  auto Item = std::make_unique<TItem>(TItem{std::move(S), Obj});
  FItems.insert(FItems.begin() + Index, Item.get());
  Item.release();
}

void TStringList::Delete(int32_t Index) {
  Check(Index);
  delete FItems[static_cast<size_t>(Index)];
  FItems.erase(FItems.begin() + Index);
}

int32_t TStringList::IndexOf(std::string_view S) const {
  if (FSorted) {
    int32_t Index;
    return Find(S, Index) ? Index : -1;
  }
  for (size_t I = 0; I < FItems.size(); ++I)
    if (Compare(FItems[I]->S, S) == 0) return static_cast<int32_t>(I);
  return -1;
}

int32_t TStringList::IndexOfObject(const TObject* Obj) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I]->Obj == Obj) return static_cast<int32_t>(I);
  return -1;
}

// Needs items in Compare order. When every string is below S, Index becomes Count, which is a
// valid place to insert but not to read.
bool TStringList::Find(std::string_view S, int32_t& Index) const {
  // Lowest position whose string is not below S; with duplicates accepted that is the first one.
  auto It = std::lower_bound(FItems.begin(), FItems.end(), S,
                             [this](const TItem* I, std::string_view V) { return Compare(I->S, V) < 0; });
  Index = static_cast<int32_t>(It - FItems.begin());
  return It != FItems.end() && Compare((*It)->S, S) == 0;
}

void TStringList::SortItems() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const TItem* A, const TItem* B) { return Compare(A->S, B->S) < 0; });
}

// Sorting removes no duplicates already held, whatever FDuplicates says. Turning the mode off
// leaves the items in their present order.
void TStringList::SetSorted(bool Value) {
  if (Value && !FSorted) SortItems();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  // The old order may not hold under the new comparison: "B", "a" is sorted when case counts, but
  // ignoring case "a" comes first, and Find would miss strings.
  if (FSorted) SortItems();
}

}  // namespace cp
