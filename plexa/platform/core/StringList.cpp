#include <plexa/platform/core/StringList.h>

#include <algorithm>

#include <plexa/platform/core/Errors.h>
#include <plexa/platform/core/List.h>
#include <plexa/platform/core/Text.h>

namespace cp {

void RaiseListIndexError(int32_t Index) {
  throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

void TStringList::Check(int32_t Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
}

const std::string& TStringList::Strings(int32_t Index) const {
  Check(Index);
  return FItems[static_cast<size_t>(Index)].S;
}

void TStringList::SetString(int32_t Index, std::string S) {
  Check(Index);
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  FItems[static_cast<size_t>(Index)].S = std::move(S);
}

TObject* TStringList::Objects(int32_t Index) const {
  Check(Index);
  return FItems[static_cast<size_t>(Index)].Obj;
}

void TStringList::SetObject(int32_t Index, TObject* Obj) {
  Check(Index);
  FItems[static_cast<size_t>(Index)].Obj = Obj;
}

int TStringList::Compare(std::string_view A, std::string_view B) const {
  if (FCaseSensitive) return A.compare(B) < 0 ? -1 : (A == B ? 0 : 1);
  return CompareText(A, B);
}

int32_t TStringList::AddObject(std::string S, TObject* Obj) {
  if (!FSorted) {
    FItems.push_back({std::move(S), Obj});
    return Count() - 1;
  }
  int32_t Index;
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
  FItems.insert(FItems.begin() + Index, {std::move(S), Obj});
  return Index;
}

void TStringList::Insert(int32_t Index, std::string S, TObject* Obj) {
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  if (Index != Count()) Check(Index);
  FItems.insert(FItems.begin() + Index, {std::move(S), Obj});
}

void TStringList::Delete(int32_t Index) {
  Check(Index);
  FItems.erase(FItems.begin() + Index);
}

int32_t TStringList::IndexOf(std::string_view S) const {
  if (FSorted) {
    int32_t Index;
    return Find(S, Index) ? Index : -1;
  }
  for (size_t I = 0; I < FItems.size(); ++I)
    if (Compare(FItems[I].S, S) == 0) return static_cast<int32_t>(I);
  return -1;
}

int32_t TStringList::IndexOfObject(const TObject* Obj) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].Obj == Obj) return static_cast<int32_t>(I);
  return -1;
}

bool TStringList::Find(std::string_view S, int32_t& Index) const {
  // Lowest position whose string is not below S; with duplicates accepted that is the first one.
  auto It = std::lower_bound(FItems.begin(), FItems.end(), S,
                             [this](const TItem& I, std::string_view V) { return Compare(I.S, V) < 0; });
  Index = static_cast<int32_t>(It - FItems.begin());
  return It != FItems.end() && Compare(It->S, S) == 0;
}

void TStringList::SortItems() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const TItem& A, const TItem& B) { return Compare(A.S, B.S) < 0; });
}

void TStringList::SetSorted(bool Value) {
  if (Value && !FSorted) SortItems();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  if (FSorted) SortItems();
}

}  // namespace cp
