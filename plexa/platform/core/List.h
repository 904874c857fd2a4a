// A growable list read by position. Positions outside 0 .. Count - 1 raise EListError and change
// nothing. Sort is a particular quicksort whose order of equal keys callers depend on (equal
// neighbours swap), so it must not be replaced by another sort.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <plexa/platform/core/Errors.h>

namespace cp {

[[noreturn]] void RaiseListIndexError(int32_t Index);

template <class T>
class TList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }

  const T& Items(int32_t Index) const {
    Check(Index);
    return FItems[static_cast<size_t>(Index)];
  }
  T& Items(int32_t Index) {
    Check(Index);
    return FItems[static_cast<size_t>(Index)];
  }
  const T& operator[](int32_t Index) const { return Items(Index); }
  T& operator[](int32_t Index) { return Items(Index); }

  // Appends; answers the new item's position.
  int32_t Add(T Item) {
    FItems.push_back(std::move(Item));
    return Count() - 1;
  }
  void Insert(int32_t Index, T Item) {
    if (Index != Count()) Check(Index);
    FItems.insert(FItems.begin() + Index, std::move(Item));
  }
  void Delete(int32_t Index) {
    Check(Index);
    FItems.erase(FItems.begin() + Index);
  }
  // Removes the first occurrence; answers its former position, or -1 when absent.
  int32_t Remove(const T& Item) {
    int32_t I = IndexOf(Item);
    if (I >= 0) FItems.erase(FItems.begin() + I);
    return I;
  }
  int32_t IndexOf(const T& Item) const {
    for (size_t I = 0; I < FItems.size(); ++I)
      if (FItems[I] == Item) return static_cast<int32_t>(I);
    return -1;
  }
  void Exchange(int32_t A, int32_t B) {
    Check(A);
    Check(B);
    std::swap(FItems[static_cast<size_t>(A)], FItems[static_cast<size_t>(B)]);
  }
  void Clear() { FItems.clear(); }

  // Compare(A, B) answers <0, 0 or >0.
  template <class Compare>
  void Sort(Compare Cmp) {
    if (FItems.size() > 1) QuickSort(0, Count() - 1, Cmp);
  }

  // The order in which Sort leaves N items that all compare equal: position K receives the item
  // from position Order[K]. It depends on N only, so callers that sort equal keys often keep it.
  static void EqualKeyOrder(int32_t N, std::vector<int32_t>& Order) {
    TList<int32_t> Positions;
    for (int32_t K = 0; K < N; ++K) Positions.Add(K);
    Positions.Sort([](int32_t, int32_t) { return 0; });
    Order.clear();
    for (int32_t K = 0; K < N; ++K) Order.push_back(Positions.Items(K));
  }
  // Puts the item from position Order[K] at position K, for every K; Order holds each position
  // once. Scratch is working space, kept by the caller so that no pass allocates.
  void Permute(const std::vector<int32_t>& Order, std::vector<T>& Scratch) {
    Scratch.resize(FItems.size());
    for (size_t K = 0; K < FItems.size(); ++K)
      Scratch[K] = std::move(FItems[static_cast<size_t>(Order[K])]);
    FItems.swap(Scratch);
  }

  auto begin() { return FItems.begin(); }
  auto end() { return FItems.end(); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  void Check(int32_t Index) const {
    if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  }

  template <class Compare>
  void QuickSort(int32_t L, int32_t R, Compare& Cmp) {
    int32_t I;
    do {
      I = L;
      int32_t J = R;
      // The pivot is copied: swaps below may move the record it came from.
      T P = FItems[static_cast<size_t>((L + R) >> 1)];
      do {
        while (Cmp(FItems[static_cast<size_t>(I)], P) < 0) ++I;
        while (Cmp(FItems[static_cast<size_t>(J)], P) > 0) --J;
        if (I <= J) {
          std::swap(FItems[static_cast<size_t>(I)], FItems[static_cast<size_t>(J)]);
          ++I;
          --J;
        }
      } while (I <= J);
      if (L < J) QuickSort(L, J, Cmp);
      L = I;
    } while (I < R);
  }

  std::vector<T> FItems;
};

}  // namespace cp
