/*
 * Checks TList, the free functions EraseNewest and QuickSort, and TStringList. The sort tests pin
 * down where equal keys end up, since the sort is not order-keeping and its exact result matters
 * to callers. The editing tests compare a TList with a std::vector that gets the same edits. The
 * string list tests cover sorted and unsorted mode, in which letter case and duplicates are
 * treated by settings that can change while the list holds items.
 */
#include <plexa/platform/core/List.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <plexa/platform/core/StringList.h>

namespace cp {
namespace {

// Name tells records with equal keys apart, so that a test can see where each one went.
struct TRecord {
  char Name;
  int32_t Key;
};

// Negative, zero or positive as A sorts before, with or after B. The subtraction cannot overflow
// with the small keys used here.
int ByKey(const TRecord& A, const TRecord& B) { return A.Key - B.Key; }

std::string Order(const TList<TRecord>& L) {
  std::string S;
  for (const TRecord& R : L) S += R.Name;
  return S;
}

TList<TRecord> Make(std::initializer_list<TRecord> Items) {
  TList<TRecord> L;
  for (const TRecord& R : Items) L.Add(R);
  return L;
}

TEST(ListSortTest, OrdersByKeyWithTheQuicksortsOwnOrderOfEqualKeys) {
  struct TCase {
    std::initializer_list<TRecord> Items;
    const char* Expected;
  };
  // Expected holds the names in sorted order. Among equal keys it is this algorithm's own order,
  // so replacing the sort with a stable one would break these cases.
  const TCase Cases[] = {
      {{{'A', 0}, {'B', 3}, {'C', 0}}, "CAB"},  // an order-keeping sort would give ACB
      {{{'C', 0}, {'A', 0}, {'B', 2}}, "ACB"},
      {{{'A', 0}, {'B', 0}}, "BA"},             // two equal keys swap
      {{{'A', 0}, {'B', 0}, {'C', 0}}, "CBA"},  // three equal keys reverse
      {{{'D', 4}, {'C', 3}, {'B', 2}, {'A', 1}, {'E', 5}}, "ABCDE"},
      {{{'A', 7}}, "A"},
      {{}, ""},
  };
  for (const TCase& C : Cases) {
    TList<TRecord> L = Make(C.Items);
    L.Sort(ByKey);
    EXPECT_EQ(Order(L), C.Expected);
  }
}

TEST(ListTest, PositionsOutsideTheListRaiseAndChangeNothing) {
  TList<int> L;
  L.Add(10);
  L.Add(20);
  EXPECT_THROW(L.Items(-1), EListError);
  EXPECT_THROW(L.Items(2), EListError);
  EXPECT_THROW(L.Delete(2), EListError);
  // One valid position is not enough: both are checked before anything moves.
  EXPECT_THROW(L.Exchange(0, 5), EListError);
  // Insert accepts one position more than the others, the end. With two items 2 would be allowed
  // and 3 is not.
  EXPECT_THROW(L.Insert(3, 1), EListError);
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L[0], 10);
  EXPECT_EQ(L[1], 20);
  try {
    L.Items(7);
  } catch (const EListError& E) {
    EXPECT_STREQ(E.what(), "List index out of bounds (7)");
  }
}

TEST(ListTest, RemoveTakesOutTheFirstOccurrenceOnly) {
  TList<int> L;
  for (int V : {1, 2, 1, 3}) L.Add(V);
  // Remove returns the position the item had. Taking the first 1 out of 1, 2, 1, 3 leaves 2, 1, 3,
  // so the other 1 is now at 1.
  EXPECT_EQ(L.Remove(1), 0);
  EXPECT_EQ(L.IndexOf(1), 1);
  EXPECT_EQ(L.Remove(9), -1);
  EXPECT_EQ(L.Count(), 3);
  L.Insert(3, 4);  // at the end
  EXPECT_EQ(L[3], 4);
}

TEST(ListTest, EraseNewestTakesOutOneItemAndKeepsTheOthersInOrder) {
  int A = 0, B = 0, C = 0, Absent = 0;
  // Absent is not in the vector, so in that round Expected is the whole vector and nothing may be
  // erased.
  for (int* Gone : {&A, &B, &C, &Absent}) {
    std::vector<int*> V{&A, &B, &C}, Expected;
    for (int* P : V)
      if (P != Gone) Expected.push_back(P);
    EraseNewest(V, Gone);
    EXPECT_EQ(V, Expected);
  }
}

TEST(ListSortTest, SortingEqualKeysTwiceLeavesThemWhereTheyWere) {
  // The order that the sort gives equal keys exchanges positions in pairs, so that a source pin
  // may apply it by exchanging the pairs; and it is the free function's order, too.
  auto Check = [](int32_t N) {
    TList<int32_t> L;
    std::vector<int32_t> Free;
    for (int32_t K = 0; K < N; ++K) {
      L.Add(K);
      Free.push_back(K);
    }
    // Calls all items equal, so the resulting order comes from the algorithm alone and not from
    // the values.
    auto Equal = [](int32_t, int32_t) { return 0; };
    L.Sort(Equal);
    // The bounds are inclusive. An empty range would need -1 as its last position, so it is
    // skipped.
    if (N > 0) QuickSort(Free.data(), 0, N - 1, Equal);
    ASSERT_TRUE(std::equal(L.begin(), L.end(), Free.begin(), Free.end())) << "N " << N;
    // Each value began as its own position, so L[K] tells where the item now at K came from.
    // L[L[K]] == K means that the two places swapped. Three items become 2, 1, 0: L[0] is 2 and
    // L[2] is 0.
    for (int32_t K = 0; K < N; ++K) ASSERT_EQ(L[L[K]], K) << "N " << N << " position " << K;
  };
  for (int32_t N = 0; N <= 1100; ++N) Check(N);
  for (int32_t N : {4095, 4096, 4097, 10000, 20000}) Check(N);
}

TEST(ListTest, EditsAnywhereMatchAPlainVector) {
  // Deleting moves whichever side is shorter; positions must come out as a vector's would.
  uint32_t Seed = 12345;
  auto Next = [&](uint32_t N) {
    // A small generator with a fixed seed gives the same edits on every platform. The unsigned
    // product wraps by design, and the shift drops the low bits, which vary least in such a
    // generator.
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 8) % N;
  };
  TList<int32_t> L;
  std::vector<int32_t> V;
  for (int Step = 0; Step < 20000; ++Step) {
    const uint32_t Kind = Next(6);
    const int32_t Value = static_cast<int32_t>(Next(50));
    // An empty list also gets an Add, since the deleting branches need an item and Next(0) would
    // divide by zero.
    if (Kind <= 1 || V.empty()) {
      L.Add(Value);
      V.push_back(Value);
    } else if (Kind == 2) {
      // The + 1 lets the insertion fall at the end, too.
      const auto At = static_cast<int32_t>(Next(static_cast<uint32_t>(V.size()) + 1));
      L.Insert(At, Value);
      V.insert(V.begin() + At, Value);
    } else if (Kind == 3 || Kind == 4) {
      // Kind 3 deletes at the front, where the shorter side is empty; kind 4 deletes anywhere.
      const auto At = static_cast<int32_t>(Kind == 3 ? 0 : Next(static_cast<uint32_t>(V.size())));
      L.Delete(At);
      V.erase(V.begin() + At);
    } else {
      const auto It = std::find(V.begin(), V.end(), Value);
      // Values stay below 50, so repeats are common and the first match is what counts. The
      // position is compared before the erase, which invalidates It.
      EXPECT_EQ(L.Remove(Value), It == V.end() ? -1 : static_cast<int32_t>(It - V.begin()));
      if (It != V.end()) V.erase(It);
    }
    ASSERT_EQ(L.Count(), static_cast<int32_t>(V.size()));
    ASSERT_TRUE(std::equal(L.begin(), L.end(), V.begin(), V.end())) << "step " << Step;
  }
  EXPECT_THROW(L.Delete(L.Count()), EListError);
}

TEST(StringListTest, SortedModeIgnoresLetterCaseAndDuplicates) {
  TStringList L;
  L.SetSorted(true);
  EXPECT_EQ(L.Add("Form1.B"), 0);
  EXPECT_EQ(L.Add("form1.a"), 0);
  // Add returns the position of the string already held and leaves the list alone. "Form1.B" is at
  // 1 because "form1.a" went in before it.
  EXPECT_EQ(L.Add("FORM1.B"), 1);  // already held as "Form1.B"
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.Strings(0), "form1.a");
  EXPECT_EQ(L.Strings(1), "Form1.B");
  EXPECT_EQ(L.IndexOf("FORM1.A"), 0);
  // A sorted list chooses the positions itself, so inserting at a given one is refused.
  EXPECT_THROW(L.Insert(0, "x"), EListError);

  // The setting governs later additions: dupError raises and adds nothing, dupAccept keeps a
  // second copy.
  L.SetDuplicates(TDuplicates::dupError);
  EXPECT_THROW(L.Add("form1.b"), EListError);
  EXPECT_EQ(L.Count(), 2);
  L.SetDuplicates(TDuplicates::dupAccept);
  L.Add("form1.b");
  EXPECT_EQ(L.Count(), 3);
}

TEST(StringListTest, UnsortedKeepsOrderAndAttachedObjects) {
  TStringList L;
  // Just an address to recognise: no TObject is there, so nothing may be called through it.
  auto* Marker = reinterpret_cast<TObject*>(&L);
  L.Add("b");
  L.AddObject("a", Marker);
  L.Add("B");
  EXPECT_EQ(L.Strings(0), "b");
  EXPECT_EQ(L.Objects(1), Marker);
  EXPECT_EQ(L.IndexOf("B"), 0);  // letter case ignored unless CaseSensitive
  L.SetCaseSensitive(true);
  EXPECT_EQ(L.IndexOf("B"), 2);
  EXPECT_EQ(L.IndexOfObject(Marker), 1);
  L.Delete(0);
  EXPECT_EQ(L.Strings(0), "a");
  EXPECT_THROW(L.Strings(2), EListError);
  EXPECT_THROW(L.Delete(-1), EListError);
  EXPECT_EQ(L.Count(), 2);

  L.SetSorted(true);  // sorts what is there
  // Case sensitivity is still on, so the capital "B" sorts before "a"; with letter case ignored,
  // "a" would come first.
  EXPECT_EQ(L.Strings(0), "B");
  EXPECT_EQ(L.Strings(1), "a");
}

}  // namespace
}  // namespace cp
