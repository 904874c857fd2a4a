// The pending sink names of a source, held by their upper-case form, against a sorted string
// list that ignores letter case, as the names are specified: the same names, in the same order,
// each held once in the form added first, for any sequence of additions and deletions.
#include <gtest/gtest.h>

#include <cctype>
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

}  // namespace
}  // namespace plexa::test
