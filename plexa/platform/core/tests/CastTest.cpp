// The cast cache answers what dynamic_cast answers, whichever subobject of an object it is given
// and in whatever order the casts come.
#include <plexa/platform/core/Cast.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cp {
namespace {

struct TBase {
  virtual ~TBase() = default;
  int B = 0;
};
struct TLeft : TBase {
  int L = 0;
};
struct TRight : TBase {
  int R = 0;
};
struct TOther {
  virtual ~TOther() = default;
  int O = 0;
};
// Two TBase subobjects, one through each side.
struct TBoth : TLeft, TRight {
  int X = 0;
};
// TBase reached through a public and a private side: only the public one casts down.
struct THidden : TLeft, private TRight {
  TBase* PrivateBase() { return static_cast<TRight*>(this); }
};
// A shared base and another class beside it.
struct TVLeft : virtual TBase {};
struct TVRight : virtual TBase {};
struct TDiamond : TVLeft, TVRight, TOther {};

template <class To>
void ExpectAsDynamicCast(TBase* From, const std::string& What) {
  EXPECT_EQ(CachedCast<To>(From), dynamic_cast<To*>(From)) << What;
}

TEST(CachedCastTest, EverySubobjectGetsDynamicCastsAnswer) {
  TBoth Both;
  THidden Hidden;
  TDiamond Diamond;
  TLeft Left;
  struct TCase {
    std::string What;
    TBase* From;
  };
  const std::vector<TCase> Cases = {
      {"left base of a two-base object", static_cast<TLeft*>(&Both)},
      {"right base of a two-base object", static_cast<TRight*>(&Both)},
      {"public base beside a private one", static_cast<TLeft*>(&Hidden)},
      {"base of a private side", Hidden.PrivateBase()},
      {"shared virtual base", &Diamond},
      {"plain object", &Left},
  };
  // Each subobject after each other one, so that no answer is a leftover of the previous cast.
  for (int Round = 0; Round < 2; ++Round)
    for (const TCase& A : Cases)
      for (const TCase& B : Cases)
        for (const TCase* C : {&A, &B}) {
          const std::string What = C->What + " (after " + A.What + ")";
          ExpectAsDynamicCast<TBoth>(C->From, What);
          ExpectAsDynamicCast<TLeft>(C->From, What);
          ExpectAsDynamicCast<TRight>(C->From, What);
          ExpectAsDynamicCast<THidden>(C->From, What);
          ExpectAsDynamicCast<TOther>(C->From, What);
          ExpectAsDynamicCast<TVRight>(C->From, What);
          ExpectAsDynamicCast<TDiamond>(C->From, What);
        }
  EXPECT_EQ(CachedCast<TBoth>(static_cast<TBase*>(nullptr)), nullptr);
}

TEST(CachedCastTest, TheTwoBasesOfOneObjectCastToTheirOwnSides) {
  // The right base's offset within the object differs from the left one's: an answer kept for
  // the left base must not be reused for the right one.
  TBoth Both;
  TBase* L = static_cast<TLeft*>(&Both);
  TBase* R = static_cast<TRight*>(&Both);
  ASSERT_NE(static_cast<void*>(L), static_cast<void*>(R));
  for (int Round = 0; Round < 2; ++Round) {
    EXPECT_EQ(CachedCast<TBoth>(L), &Both);
    EXPECT_EQ(CachedCast<TBoth>(R), &Both);
    EXPECT_EQ(CachedCast<TRight>(L), static_cast<TRight*>(&Both));
    EXPECT_EQ(CachedCast<TLeft>(R), static_cast<TLeft*>(&Both));
  }
  // Through a private side the same object does not cast down.
  THidden Hidden;
  EXPECT_EQ(CachedCast<THidden>(static_cast<TLeft*>(&Hidden)), &Hidden);
  EXPECT_EQ(CachedCast<THidden>(Hidden.PrivateBase()), nullptr);
  EXPECT_EQ(CachedCast<THidden>(static_cast<TLeft*>(&Hidden)), &Hidden);
}

}  // namespace
}  // namespace cp
