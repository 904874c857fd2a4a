// The list of pending sink names against a sorted string list, which it replaces: the same
// answers, positions and errors for any sequence of additions, deletions and look-ups, at
// lengths that split and empty its runs many times over; and a version that tells whether
// positions taken earlier still hold.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include <plexa/pins/NameList.h>
#include <plexa/platform/core/Errors.h>
#include <plexa/platform/core/StringList.h>

namespace plexa::test {
namespace {

TEST(NameListTest, AnswersAsASortedStringListDoes) {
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
  for (const int Range : {3, 50, 400, 5000}) {
    SCOPED_TRACE(Range);
    TPXNameList List;
    cp::TStringList Model;
    Model.SetSorted(true);
    for (int Step = 0; Step < 20000; ++Step) {
      const unsigned Op = Random() % 10;
      const uint64_t Version = List.Version();
      const int32_t Before = Model.Count();
      if (Op < 5 || Model.Empty()) {
        const std::string S = Name(Range);
        ASSERT_EQ(List.Add(S), Model.Add(S)) << S;
      } else if (Op < 8) {
        const int32_t I = static_cast<int32_t>(Random() % (Model.Count() + 2)) - 1;
        if (I < 0 || I >= Model.Count()) {
          EXPECT_THROW(List.Delete(I), cp::EListError);
          EXPECT_THROW(List.Strings(I), cp::EListError);
        } else {
          List.Delete(I);
          Model.Delete(I);
        }
      } else {
        const std::string S = Name(Range);
        int32_t A = -7, B = -7;
        ASSERT_EQ(List.Find(S, A), Model.Find(S, B)) << S;
        ASSERT_EQ(A, B) << S;
        ASSERT_EQ(List.IndexOf(S), Model.IndexOf(S)) << S;
      }
      ASSERT_EQ(List.Count(), Model.Count());
      ASSERT_EQ(List.Empty(), Model.Empty());
      // Positions taken before hold while the version does.
      ASSERT_EQ(List.Version() == Version, Model.Count() == Before);
      if (Step % 997 == 0 || Model.Count() < 4) {
        for (int32_t I = 0; I < Model.Count(); ++I) ASSERT_EQ(List.Strings(I), Model.Strings(I));
      }
    }
    // Emptied from the front, as names resolving in sorted order empty it.
    while (!Model.Empty()) {
      ASSERT_EQ(List.Strings(0), Model.Strings(0));
      List.Delete(0);
      Model.Delete(0);
    }
    EXPECT_TRUE(List.Empty());
    int32_t At = -1;
    EXPECT_FALSE(List.Find("x", At));
    EXPECT_EQ(At, 0);
  }
}

}  // namespace
}  // namespace plexa::test
