/// @file
/// A list of strings with attached objects. In sorted mode the list keeps its strings ordered by a
/// comparison that ignores letter case (unless CaseSensitive) and handles duplicates as
/// Duplicates says. Positions outside 0 .. Count - 1 raise EListError and change nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cp {

class TObject;

/// What a sorted list does with a string that it holds already.
enum class TDuplicates {
  dupIgnore,  ///< keeps the one it holds and answers its position
  dupAccept,  ///< holds both
  dupError    ///< raises EListError
};

/// Strings, each with an object attached (not owned: the list never frees them). The pin
/// listings (plexa::ListPinProperties, plexa::CollectPins) fill one with (path name, pin).
class TStringList {
 public:
  /// An empty, unsorted list that ignores letter case once sorted.
  TStringList() = default;
  /// Copies the strings, the attached objects (the same objects) and the modes.
  TStringList(const TStringList& Other);
  /// Takes Other's strings; Other is left empty.
  TStringList(TStringList&& Other) noexcept;
  /// Copies as the copy constructor does.
  TStringList& operator=(const TStringList& Other);
  /// Takes Other's strings.
  TStringList& operator=(TStringList&& Other) noexcept;
  ~TStringList() { Clear(); }

  /// How many strings there are.
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  /// Whether there are none.
  bool Empty() const { return FItems.empty(); }

  /// The string at Index.
  const std::string& Strings(int32_t Index) const;
  /// Replaces the string at Index; raises EListError in sorted mode, where it would break the
  /// order.
  void SetString(int32_t Index, std::string S);
  /// The object attached at Index (nullptr when none is).
  TObject* Objects(int32_t Index) const;
  /// Attaches Obj at Index, in place of the one attached there.
  void SetObject(int32_t Index, TObject* Obj);

  /// Adds at the end, or at its sorted place in sorted mode. Answers the position, or, when a
  /// sorted list ignores a duplicate, the position of the string already held.
  int32_t Add(std::string S) { return AddObject(std::move(S), nullptr); }
  /// Add with Obj attached.
  int32_t AddObject(std::string S, TObject* Obj);
  /// Inserts S (with Obj) before Index, or at the end when Index is Count; raises EListError in
  /// sorted mode.
  void Insert(int32_t Index, std::string S, TObject* Obj = nullptr);
  /// Removes the string at Index (its object is not freed).
  void Delete(int32_t Index);
  /// Removes every string.
  void Clear();

  /// Position of the first string equal to S under the list's comparison, or -1.
  int32_t IndexOf(std::string_view S) const;
  /// Position of the first string with Obj attached, or -1.
  int32_t IndexOfObject(const TObject* Obj) const;
  /// Sorted mode: binary search; Index receives the position of S or where it would go. Answers
  /// whether S is held.
  bool Find(std::string_view S, int32_t& Index) const;

  /// Whether the list keeps its strings in order.
  bool Sorted() const { return FSorted; }
  /// Turning sorted mode on sorts the strings held.
  void SetSorted(bool Value);
  /// What sorted mode does with duplicates.
  TDuplicates Duplicates() const { return FDuplicates; }
  /// Sets what sorted mode does with duplicates (from the next Add on).
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  /// Whether comparisons count letter case (false: they ignore it).
  bool CaseSensitive() const { return FCaseSensitive; }
  /// Sets whether comparisons count letter case; a sorted list sorts again.
  void SetCaseSensitive(bool Value);

  /// The list's comparison: <0, 0 or >0, ignoring letter case unless CaseSensitive.
  int Compare(std::string_view A, std::string_view B) const;

 private:
  struct TItem {
    std::string S;
    TObject* Obj = nullptr;
  };
  void Check(int32_t Index) const;
  void SortItems();

  // Items live apart from the array, so that inserting into and deleting from a long sorted
  // list moves pointers, not strings. The list owns them.
  std::vector<TItem*> FItems;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = TDuplicates::dupIgnore;
};

/// The string-list type handed to operations that take any list of strings.
using TStrings = TStringList;

}  // namespace cp
