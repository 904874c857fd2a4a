/// @file
/// A growable list read by position. Positions outside 0 .. Count - 1 raise EListError and change
/// nothing. Sort is a particular quicksort whose order of equal keys callers depend on (equal
/// neighbours swap), so it must not be replaced by another sort.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <plexa/platform/core/Errors.h>

namespace cp {

/// Raises the EListError of a position outside the list, naming Index.
[[noreturn]] void RaiseListIndexError(int32_t Index);

/// Sorts Items[L .. R] by Cmp(A, B), which answers <0, 0 or >0: the quicksort whose order of
/// equal keys TList::Sort gives.
template <class T, class Compare>
void QuickSort(T* Items, int32_t L, int32_t R, Compare& Cmp) {
  int32_t I;
  do {
    I = L;
    int32_t J = R;
    // The pivot is copied: swaps below may move the item it came from.
    T P = Items[(L + R) >> 1];
    do {
      while (Cmp(Items[I], P) < 0) ++I;
      while (Cmp(Items[J], P) > 0) --J;
      if (I <= J) {
        std::swap(Items[I], Items[J]);
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) QuickSort(Items, L, J, Cmp);
    L = I;
  } while (I < R);
}

/// Removes Item's one occurrence from V, if any. Looks from the end: owners, parents and the
/// registries are emptied newest first, so that freeing N items costs O(N), not O(N^2).
template <class T>
void EraseNewest(std::vector<T*>& V, const T* Item) {
  for (size_t I = V.size(); I-- > 0;)
    if (V[I] == Item) {
      V.erase(V.begin() + static_cast<std::ptrdiff_t>(I));
      return;
    }
}

/// A list of T read by position, with the operations the platform's lists have (Add, Delete,
/// Remove, IndexOf, Sort). A list of pointers owns nothing.
template <class T>
class TList {
 public:
  /// How many items there are.
  int32_t Count() const { return static_cast<int32_t>(FItems.size() - FHead); }
  /// Whether there are none.
  bool Empty() const { return FItems.size() == FHead; }

  /// The item at Index.
  const T& Items(int32_t Index) const {
    Check(Index);
    return At(Index);
  }
  /// The item at Index, to change.
  T& Items(int32_t Index) {
    Check(Index);
    return At(Index);
  }
  /// Items(Index).
  const T& operator[](int32_t Index) const { return Items(Index); }
  /// Items(Index), to change.
  T& operator[](int32_t Index) { return Items(Index); }

  /// Appends; answers the new item's position.
  int32_t Add(T Item) {
    FItems.push_back(std::move(Item));
    return Count() - 1;
  }
  /// Inserts Item before Index, or at the end when Index is Count.
  void Insert(int32_t Index, T Item) {
    if (Index != Count()) Check(Index);
    FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(FHead + static_cast<size_t>(Index)),
                  std::move(Item));
  }
  /// Removes the item at Index; those after it move down one place. Moves the shorter side of
  /// the list over the gap: deleting near either end is cheap, and a list emptied from the front
  /// (as registries are) costs no more than one emptied from the back.
  void Delete(int32_t Index) {
    Check(Index);
    const auto First = FItems.begin() + static_cast<std::ptrdiff_t>(FHead);
    if (Index < Count() / 2) {
      std::move_backward(First, First + Index, First + Index + 1);
      *First = T();
      if (++FHead > FItems.size() / 2) Compact();
    } else {
      FItems.erase(First + Index);
    }
  }
  /// Removes the first occurrence; answers its former position, or -1 when absent.
  int32_t Remove(const T& Item) {
    int32_t I = IndexOf(Item);
    if (I >= 0) Delete(I);
    return I;
  }
  /// The position of the first item equal to Item, or -1.
  int32_t IndexOf(const T& Item) const {
    for (size_t I = FHead; I < FItems.size(); ++I)
      if (FItems[I] == Item) return static_cast<int32_t>(I - FHead);
    return -1;
  }
  /// Swaps the items at A and B.
  void Exchange(int32_t A, int32_t B) {
    Check(A);
    Check(B);
    std::swap(At(A), At(B));
  }
  /// Removes every item.
  void Clear() {
    FItems.clear();
    FHead = 0;
  }

  /// Sorts by Cmp(A, B), which answers <0, 0 or >0, with QuickSort (whose order of equal items
  /// is part of what callers see).
  template <class Compare>
  void Sort(Compare Cmp) {
    if (Count() > 1) QuickSort(&At(0), 0, Count() - 1, Cmp);
  }

  /// @{
  /// For range-for, first to last. Changing the list ends the iteration's validity.
  auto begin() { return FItems.begin() + static_cast<std::ptrdiff_t>(FHead); }
  auto end() { return FItems.end(); }
  auto begin() const { return FItems.begin() + static_cast<std::ptrdiff_t>(FHead); }
  auto end() const { return FItems.end(); }
  /// @}

 private:
  void Check(int32_t Index) const {
    if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  }
  T& At(int32_t Index) { return FItems[FHead + static_cast<size_t>(Index)]; }
  const T& At(int32_t Index) const { return FItems[FHead + static_cast<size_t>(Index)]; }
  void Compact() {
    FItems.erase(FItems.begin(), FItems.begin() + static_cast<std::ptrdiff_t>(FHead));
    FHead = 0;
  }

  std::vector<T> FItems;
  size_t FHead = 0;  // items before it are gone: deleting at the front only moves it
};

}  // namespace cp
