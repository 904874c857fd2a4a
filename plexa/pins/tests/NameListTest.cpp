// The pending sink names of a source, held by their upper-case form, against a sorted string
// list that ignores letter case, as the names are specified: the same names, in the same order,
// each held once in the form added first, for any sequence of additions and deletions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include <plexa/pins/NameList.h>
#include <plexa/platform/core/StringList.h>

namespace plexa::test {
namespace {

TEST(NameListTest, HoldsAndOrdersNamesAsASortedStringListDoes) {
  std::mt19937 Random(11);
  // Few distinct names in varying letter case, so that duplicates and case variants are common.
  const auto Name = [&](int Range) {
    // Letters at both ends of the alphabet, and signs that sort between the two cases.
    static constexpr char Signs[] = "azAZ_^`09";
    std::string S = "Label" + std::to_string(Random() % Range) + Signs[Random() % 9] + ".Input";
    for (char& C : S)
      if (Random() % 4 == 0) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    return S;
  };
  for (const int Range : {3, 50, 400}) {
    SCOPED_TRACE(Range);
    TPXNameList List;
    cp::TStringList Model;
    Model.SetSorted(true);
    for (int Step = 0; Step < 5000; ++Step) {
      const std::string S = Name(Range);
      if (Random() % 3 != 0) {
        List.try_emplace(PendingNameKey(S), S);
        Model.Add(S);
      } else {
        ASSERT_EQ(List.erase(PendingNameKey(S)) == 1, Model.IndexOf(S) >= 0) << S;
        if (const int32_t I = Model.IndexOf(S); I >= 0) Model.Delete(I);
      }
      ASSERT_EQ(static_cast<int32_t>(List.size()), Model.Count());
      if (Step % 97 == 0) {
        int32_t I = 0;
        for (const auto& [Key, Held] : List) ASSERT_EQ(Held, Model.Strings(I++));
      }
    }
  }
}

// Faulty orders that the comparison below must tell from the library's: words compared in the
// machine's byte order, and bytes taken as signed.
struct TWordsAsStored {
  bool operator()(std::string_view A, std::string_view B) const {
    const size_t N = std::min(A.size(), B.size());
    size_t I = 0;
    for (; I + 8 <= N; I += 8) {
      uint64_t X, Y;
      std::memcpy(&X, A.data() + I, 8);
      std::memcpy(&Y, B.data() + I, 8);
      if (X != Y) return X < Y;
    }
    return TNameKeyLess{}(A.substr(I), B.substr(I));
  }
};
struct TSignedBytes {
  bool operator()(std::string_view A, std::string_view B) const {
    for (size_t I = 0; I < std::min(A.size(), B.size()); ++I)
      if (A[I] != B[I]) return static_cast<signed char>(A[I]) < static_cast<signed char>(B[I]);
    return A.size() < B.size();
  }
};

// Whether Less orders random keys as std::less<std::string> does: keys of 0 to 40 bytes of any
// value, in pairs that share a beginning and then differ at one place, at every place after it, or
// where one ends.
template <class Less>
bool OrdersAsTheLibrary(Less L) {
  std::mt19937 Random(7);
  static constexpr char Bytes[] = {'A', 'B', 'L', '.', '0', '9', '\0', '\x7f', '\x80', '\xff'};
  for (int Case = 0; Case < 20000; ++Case) {
    std::string A(Random() % 41, ' ');
    for (char& C : A) C = Bytes[Random() % sizeof Bytes];
    std::string B = A;
    switch (Random() % 4) {
      case 0:
        if (!B.empty()) B[Random() % B.size()] = Bytes[Random() % sizeof Bytes];
        break;
      case 1:
        for (size_t I = Random() % (B.size() + 1); I < B.size(); ++I)
          B[I] = Bytes[Random() % sizeof Bytes];
        break;
      case 2:
        B.resize(Random() % (B.size() + 1));
        break;
      default:
        B += Bytes[Random() % sizeof Bytes];
    }
    if (L(A, B) != std::less<std::string>{}(A, B) || L(B, A) != std::less<std::string>{}(B, A))
      return false;
  }
  return true;
}

TEST(NameListTest, TheKeyOrderIsTheLibrarysByteOrder) {
  EXPECT_TRUE(OrdersAsTheLibrary(TNameKeyLess{}));
  EXPECT_FALSE(OrdersAsTheLibrary(TWordsAsStored{}));
  EXPECT_FALSE(OrdersAsTheLibrary(TSignedBytes{}));
}

}  // namespace
}  // namespace plexa::test
