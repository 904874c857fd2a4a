// A list of strings with attached objects. In sorted mode the list keeps its strings ordered by a
// comparison that ignores letter case (unless CaseSensitive) and handles duplicates as
// Duplicates says. Positions outside 0 .. Count - 1 raise EListError and change nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cp {

class TObject;

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
 public:
  TStringList() = default;
  TStringList(const TStringList& Other);
  TStringList(TStringList&& Other) noexcept;
  TStringList& operator=(const TStringList& Other);
  TStringList& operator=(TStringList&& Other) noexcept;
  ~TStringList() { Clear(); }

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }

  const std::string& Strings(int32_t Index) const;
  void SetString(int32_t Index, std::string S);  // not allowed in sorted mode
  TObject* Objects(int32_t Index) const;
  void SetObject(int32_t Index, TObject* Obj);

  // Adds at the end, or at its sorted place in sorted mode. Answers the position, or, when a
  // sorted list ignores a duplicate, the position of the string already held.
  int32_t Add(std::string S) { return AddObject(std::move(S), nullptr); }
  int32_t AddObject(std::string S, TObject* Obj);
  void Insert(int32_t Index, std::string S, TObject* Obj = nullptr);  // not in sorted mode
  void Delete(int32_t Index);
  void Clear();

  // Position of the first string equal to S under the list's comparison, or -1.
  int32_t IndexOf(std::string_view S) const;
  int32_t IndexOfObject(const TObject* Obj) const;
  // Sorted mode: binary search; Index receives the position of S or where it would go.
  bool Find(std::string_view S, int32_t& Index) const;

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);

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

// The string-list type handed to operations that take any list of strings.
using TStrings = TStringList;

}  // namespace cp
