// Move search: the first combination of free tokens in ascending place order, against a step-by-step reference.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "puzzle/hints.h"

namespace {

using tx::HintBoard;

// Tests a search for free tokens whose values add up to a target, both on hand-made boards and
// against a slower recursive walk kept here as reference. board_of fills a HintBoard, the search
// marks its solution in bright, and bright_places turns the marks into a set that can be compared.
// Because the marks are part of the board, searches to be compared need separate copies or cleared
// marks.
HintBoard board_of(const std::map<int, double>& values, double target = 11) {
  HintBoard b;
  b.target = target;
  for (const auto& [place, v] : values) b.put(place, v);
  return b;
}

std::set<int> bright_places(const HintBoard& b) {
  std::set<int> s;
  for (int p = 0; p < tx::kPlaceCount; ++p)
    if (b.bright[size_t(p)]) s.insert(p);
  return s;
}

TEST(HintSearch, FindsTheFirstCombinationInPlaceOrder) {
  struct Case {
    const char* what;
    std::map<int, double> values;
    double target;
    double found;
    std::set<int> bright;
  };
  const Case cases[] = {
      {"lowest places first", {{10, 5}, {21, 6}, {22, 5}}, 11, 1, {10, 21}},
      {"an over-sum branch is left, a later smaller value tried", {{10, 9}, {21, 4}, {22, 2}}, 11, 1, {10, 22}},
      {"the drawn place takes part", {{24, 7}, {10, 4}}, 11, 1, {10, 24}},
      {"three tokens", {{10, 2}, {21, 4}, {22, 5}, {24, 9}}, 11, 1, {10, 21, 22}},
      {"a covered token never counts", {{10, 8}, {4, 3}, {24, 2}}, 11, 0, {}},
      {"uncovered once its cover is gone", {{4, 3}, {24, 8}}, 11, 1, {4, 24}},
      {"nothing adds up", {{10, 2}, {21, 2}, {22, 2}, {24, 4}}, 11, 0, {}},
      {"another target", {{10, 6}, {21, 6}, {22, 7}}, 13, 1, {10, 22}},
      {"empty board", {}, 11, 0, {}},
  };
  for (const auto& c : cases) {
    HintBoard b = board_of(c.values, c.target);
    EXPECT_EQ(tx::search_board(b), c.found) << c.what;
    EXPECT_EQ(bright_places(b), c.bright) << c.what;
  }
}

TEST(HintSearch, ExploreBranchResults) {
  HintBoard b = board_of({{10, 5}, {21, 6}});
  EXPECT_EQ(tx::explore_branch(b, 22, 0), 0) << "no usable token at or after 22";
  // 6 + 7 = 13 exceeds the target, and the next check shows that a failed branch leaves no place
  // bright.
  EXPECT_EQ(tx::explore_branch(b, 21, 7), -1) << "6 on top of 7 passes 11";
  EXPECT_TRUE(bright_places(b).empty());
  EXPECT_EQ(tx::explore_branch(b, 1, 0), 11) << "an empty free place leads to the next usable token";
  EXPECT_EQ(bright_places(b), (std::set<int>{10, 21}));
}

// The plain walk, without the search's shortcut: every free place is tried, empty ones included.
double reference_branch(HintBoard& b, int from, double sum) {
  if (from == 23) from = 24;
  while (!b.occupied[size_t(from)] || !tx::is_front_free(b.occupied, from)) {
    ++from;
    if (from == 23) from = 24;
    // Leaving here before the loop condition runs again keeps the index from going past place 24;
    // 0 means no usable token was left.
    if (from > 24) return 0;
  }
  sum += b.value[size_t(from)];
  if (sum > b.target) return -1;
  b.bright[size_t(from)] = true;
  if (sum == b.target) return b.target;
  // With 9, 4 and 2 at places 10, 21 and 22, 9 + 4 passes 11, so the loop moves on and finds 9 +
  // 2.
  for (int i = from + 1; i <= 24; ++i)
    if (tx::is_front_free(b.occupied, i) && reference_branch(b, i, sum) == b.target) return b.target;
  b.bright[size_t(from)] = false;
  return -1;
}

double reference_search(HintBoard& b) {
  // Starts end at 22, yet a lone drawn token is still found when 22 is empty and free, since the
  // walk goes on from there to 24.
  for (int i = 1; i <= 22; ++i)
    if (tx::is_front_free(b.occupied, i) && reference_branch(b, i, 0) == b.target) return 1;
  return 0;
}

TEST(HintSearch, MatchesTheReferenceWalkOnRandomBoards) {
  std::mt19937 rng(7);
  int found = 0;
  for (int n = 0; n < 3000; ++n) {
    const double target = 11 + n % 3;
    HintBoard b;
    b.target = target;
    const int fill = 2 + int(rng() % 20);  // percent of places holding a token, times 5
    // Random values run from 1 to target - 1, so none of them reaches the target alone.
    for (int p = 1; p <= 24; ++p)
      if (p != 23 && int(rng() % 20) < fill) b.put(p, 1 + double(rng() % unsigned(target - 1)));
    // Now and then a drawn token that reaches the target alone, so the walk's start from the drawn place shows.
    if (n % 10 == 0) b.put(24, target);
    // Copied before the search, because both searches write their marks into the board they are
    // given.
    HintBoard ref = b;
    const double got = tx::search_board(b);
    ASSERT_EQ(got, reference_search(ref)) << "board " << n;
    ASSERT_EQ(bright_places(b), bright_places(ref)) << "board " << n;
    if (got == 1) {
      double sum = 0;
      for (int p : bright_places(b)) sum += b.value[size_t(p)];
      EXPECT_EQ(sum, target);
      if (n % 10 != 0) {
        EXPECT_GE(bright_places(b).size(), 2u);
      }
      ++found;
    }
  }
  // Loose bounds that make sure the random boards include plenty with a solution and plenty
  // without.
  EXPECT_GT(found, 300);
  EXPECT_LT(found, 2900);
}

TEST(HintSearch, RepeatedSearchesHighlightTheSameTokens) {
  HintBoard b = board_of({{10, 1}, {21, 3}, {22, 8}, {24, 7}, {17, 4}});
  ASSERT_EQ(tx::search_board(b), 1);
  const auto first = bright_places(b);
  b.bright = {};
  ASSERT_EQ(tx::search_board(b), 1);
  EXPECT_EQ(bright_places(b), first);
}

}  // namespace
