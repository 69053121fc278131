// The order-statistic list against a sorted copy, through enough inserts and erases to split and empty blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "rank_list.h"

namespace {

using namespace tollix_server;

TEST(RankList, AgreesWithASortedCopyThroughInsertsAndErases) {
  std::mt19937_64 rng(11);
  RankList list;
  std::vector<RankEntry> copy;
  int64_t next_id = 1;
  const auto check = [&](const char* when) {
    ASSERT_EQ(list.size(), copy.size()) << when;
    for (size_t k = 0; k < copy.size(); k += 1 + copy.size() / 97) {
      ASSERT_EQ(list.at(k).id, copy[k].id) << when << " at " << k;
      ASSERT_EQ(list.position(copy[k]), k) << when;
    }
    for (long long s : {-1LL, 0LL, 3LL, 50LL, 99LL, 100LL, 1000LL}) {
      const size_t want = static_cast<size_t>(
          std::count_if(copy.begin(), copy.end(), [&](const RankEntry& e) { return e.score >= s; }));
      ASSERT_EQ(list.at_least(s), want) << when << " score " << s;
    }
    ASSERT_EQ(list.position(RankEntry{5, 999999}), list.size()) << "an entry not held";
  };
  // Few distinct scores, so most entries tie and order by id.
  for (int i = 0; i < 6000; ++i) {
    const RankEntry e{static_cast<long long>(rng() % 100), next_id++};
    list.insert(e);
    copy.insert(std::upper_bound(copy.begin(), copy.end(), e, ranks_before), e);
  }
  check("after inserts");
  for (int i = 0; i < 5000; ++i) {
    const size_t k = rng() % copy.size();
    ASSERT_TRUE(list.erase(copy[k]));
    copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(k));
  }
  check("after erases");
  EXPECT_FALSE(list.erase(RankEntry{1, 999999}));
  // Built whole from a sorted vector, then grown again.
  list.assign(copy);
  check("after assign");
  for (int i = 0; i < 3000; ++i) {
    const RankEntry e{static_cast<long long>(rng() % 100), next_id++};
    list.insert(e);
    copy.insert(std::upper_bound(copy.begin(), copy.end(), e, ranks_before), e);
  }
  check("after inserts into an assigned list");
  // Built again by appends in order, then grown again.
  RankList appended;
  for (const RankEntry& e : copy) appended.append(e);
  appended.end_appends();
  std::swap(list, appended);
  check("after appends");
  for (int i = 0; i < 3000; ++i) {
    const RankEntry e{static_cast<long long>(rng() % 100), next_id++};
    list.insert(e);
    copy.insert(std::upper_bound(copy.begin(), copy.end(), e, ranks_before), e);
  }
  check("after inserts into an appended list");
  while (!copy.empty()) {
    ASSERT_TRUE(list.erase(copy.back()));
    copy.pop_back();
  }
  check("emptied");
  EXPECT_EQ(list.at_least(0), 0u);
}

}  // namespace
