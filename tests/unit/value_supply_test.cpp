// Token values: the base draw, the completion and complement rules, and the stack's top entry.
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "engine/core/random.h"
#include "puzzle/value_supply.h"

namespace {

using tx::ValueInputs;

// Hands out scripted draws in order; an exhausted queue fails the test.
struct ScriptedRandom {
  std::deque<int> wholes;
  std::deque<double> reals;
  int whole(int lo, int hi) {
    EXPECT_FALSE(wholes.empty());
    int v = wholes.empty() ? lo : wholes.front();
    if (!wholes.empty()) wholes.pop_front();
    EXPECT_GE(v, lo);
    EXPECT_LE(v, hi);
    return v;
  }
  double real(double high) {
    // With no scripted value left, the draw reads as 0, the lowest possible result.
    double v = reals.empty() ? 0 : reals.front();
    if (!reals.empty()) reals.pop_front();
    EXPECT_LT(v, high);
    return v;
  }
};

// A front of -1, the default, stands for no token on place 10.
ValueInputs inputs(double target, double active, double tokens, double mode, double rest, double front = -1) {
  ValueInputs in;
  in.target = target;
  in.active = active;
  in.tokens = tokens;
  in.mode = mode;
  in.rest = rest;
  in.front_value = front;
  return in;
}

TEST(ValueSupply, RulesByCase) {
  struct Case {
    const char* what;
    ValueInputs in;
    int base;
    std::deque<double> reals;  // the high draw, then the coin, then the third (as each is asked for)
    double expected;
  };
  // The high draw can lift the base: 2.9 turns 3 into 8 at target 11, and 0 turns 1 into 8 at
  // target 13. With the coin up, the value completes the board to the target: 11 - 6 = 5, or 11 -
  // 4 = 7 for the single token. From 23 tokens on, it can instead complement the front value: 11 -
  // 4 = 7 and 12 - 9 = 3.
  const Case cases[] = {
      {"low base", inputs(11, 1, 15, 3, 40), 3, {5}, 3},
      {"high base T=11", inputs(11, 1, 15, 3, 40), 3, {2.9}, 8},
      {"high base T=13 skips 6 and 7", inputs(13, 1, 15, 3, 40), 1, {0}, 8},
      {"2, 3, 1 on the board, coin up", inputs(11, 1, 5, 0, 6), 2, {5, 0.5}, 5},
      {"same in mode 2", inputs(11, 1, 5, 2, 6), 2, {5, 0.5}, 5},
      {"same in mode 3", inputs(11, 1, 5, 3, 6), 2, {5, 0.5}, 5},
      {"coin down", inputs(11, 1, 5, 3, 6), 2, {5, 1.5}, 2},
      {"never in mode 1", inputs(11, 1, 5, 1, 6), 2, {5, 0.5}, 2},
      {"never during the deal", inputs(11, 0, 5, 3, 6), 2, {5, 0.5}, 2},
      {"seven tokens are too many", inputs(11, 1, 7, 3, 6), 2, {5, 0.5}, 2},
      {"a single board token of 4: the coin decides (up)", inputs(11, 1, 2, 3, 4), 1, {5, 0.2}, 7},
      {"a single board token of 4: the coin decides (down)", inputs(11, 1, 2, 3, 4), 1, {5, 1.2}, 1},
      {"only the new token: rest 0 keeps the base", inputs(11, 1, 1, 3, 0), 4, {5}, 4},
      {"rest at the target keeps the base", inputs(11, 1, 3, 3, 11), 4, {5, 0.1}, 4},
      {"complement of place 10", inputs(11, 0, 23, 3, 80, 4), 2, {5, 0.5}, 7},
      {"complement in mode 1 too", inputs(12, 1, 23, 1, 80, 9), 2, {5, 0.5}, 3},
      {"complement misses two in three", inputs(11, 0, 23, 3, 80, 4), 2, {5, 1.5}, 2},
      {"no token on place 10", inputs(11, 0, 23, 3, 80, -1), 2, {5, 0.5}, 2},
      {"22 tokens are not enough", inputs(11, 0, 22, 3, 80, 4), 2, {5, 0.5}, 2},
  };
  for (const auto& c : cases) {
    ScriptedRandom r;
    // One whole draw is scripted per row, so a second request would fail inside whole(). Real
    // draws left over go unnoticed, so a row may script a coin that is not reached.
    r.wholes = {c.base};
    r.reals = c.reals;
    EXPECT_EQ(tx::pick_value(c.in, r), c.expected) << c.what;
  }
}

TEST(ValueSupply, ValuesStayBetweenOneAndTargetLessOne) {
  eng::Random rnd;
  rnd.fix_seed(99);
  rnd.reseed_from_time();
  for (double T : {11.0, 12.0, 13.0}) {
    std::set<double> seen;
    for (int n = 0; n < 20000; ++n) {
      const double tokens = rnd.whole(1, 24);
      // The range runs up to T + 3, so it includes boards where T - rest would be zero or negative
      // and could not serve as a value.
      const double rest = rnd.whole(0, int(T) + 3);
      const double front = rnd.whole(0, 1) ? rnd.whole(1, int(T) - 1) : -1;
      const double v = tx::pick_value(inputs(T, rnd.whole(0, 1), tokens, rnd.whole(0, 3), rest, front), rnd);
      ASSERT_GE(v, 1);
      ASSERT_LE(v, T - 1);
      seen.insert(v);
    }
    // For targets 12 and 13 this needs the completion or complement rule as well, because the base
    // draw leaves out 6, and at 13 also 7. A rest or front of 6 at target 12 gives 12 - 6 = 6.
    EXPECT_EQ(seen.size(), size_t(T - 1)) << "every value from 1 to T - 1 turns up";
  }
}

TEST(ValueSupply, BaseDrawGapsForHigherTargets) {
  eng::Random rnd;
  rnd.fix_seed(5);
  rnd.reseed_from_time();
  for (double T : {12.0, 13.0}) {
    std::set<double> seen;
    // Active 0, rest 0 and no front token keep both rules out, so what is collected is the base
    // draw alone.
    for (int n = 0; n < 5000; ++n) seen.insert(tx::pick_value(inputs(T, 0, 10, 3, 0), rnd));
    EXPECT_EQ(seen.count(6), 0u);
    if (T == 13) {
      EXPECT_EQ(seen.count(7), 0u);
    }
    EXPECT_EQ(seen.size(), 10u);
  }
}

TEST(ValueStack, TopEntryComesOffInReverseOrder) {
  // An entry is three numbers, so a shorter stack must be refused with both the stack and the
  // outputs left as they were.
  for (size_t n : {0u, 1u, 2u}) {
    std::vector<double> s(n, 4.0);
    double v = -1, c = -1, p = -1;
    EXPECT_FALSE(tx::pop_stack_entry(s, v, c, p));
    EXPECT_EQ(s.size(), n);
    EXPECT_EQ(v, -1);
  }
  std::vector<double> s{3, 111, 0, 8, 222, 2};
  double v = 0, c = 0, p = 0;
  ASSERT_TRUE(tx::pop_stack_entry(s, v, c, p));
  EXPECT_EQ(v, 8);
  EXPECT_EQ(c, 222);
  EXPECT_EQ(p, 2);
  EXPECT_EQ(s, (std::vector<double>{3, 111, 0}));
}

}  // namespace
