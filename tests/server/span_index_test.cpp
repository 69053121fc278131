// The tables by span held in memory: results far apart by id, and ids past the end added later.
#include <gtest/gtest.h>

#include <vector>

#include "span_index.h"

namespace {

using namespace tollix_server;

StoredResult result(int64_t id, int table, long long score) {
  return StoredResult{id, table, "p" + std::to_string(id), score, id % 7, 1767225600 /* 2026-01-01 */, 0};
}

TEST(SpanIndex, ResultsFarApartByIdAndAddedPastTheEndKeepTheirPlaces) {
  SpanIndex index;
  // Ids on both sides of where the records' storage changes piece, in two tables.
  const std::vector<int64_t> first = {1, 2, 65535, 65536, 65537, 131072, 200001};
  std::vector<StoredResult> batch;
  for (int64_t id : first) batch.push_back(result(id, static_cast<int>(id % 2), 1000 - id % 1000));
  index.add(batch);
  // Later ids (as new uploads), one far past the end, then one filling a gap below it.
  index.add({result(300000, 0, 5000), result(250000, 1, 1)});
  std::vector<int64_t> all = first;
  all.push_back(300000);
  all.push_back(250000);
  EXPECT_EQ(index.count(), all.size());
  EXPECT_EQ(index.max_id(), 300000);
  for (int64_t id : {int64_t{3}, int64_t{65534}, int64_t{70000}, int64_t{299999}, int64_t{300001}}) {
    EXPECT_FALSE(index.holds(id)) << id;
  }
  for (int64_t id : all) {
    ASSERT_TRUE(index.holds(id)) << id;
    const int table = id == 300000 ? 0 : id == 250000 ? 1 : static_cast<int>(id % 2);
    RankAnswer answer;
    ASSERT_TRUE(index.rank_of_id(table, Span::all, -1, id, answer)) << id;
    const std::vector<RankRow> top = index.top(table, Span::all, 0, 100);
    ASSERT_LE(answer.rank, top.size());
    EXPECT_EQ(top[answer.rank - 1].name, "p" + std::to_string(id));
    EXPECT_EQ(top[answer.rank - 1].extra, id % 7);
  }
  const std::vector<RankRow> zero = index.top(0, Span::day, 20454 /* 2026-01-01 */, 100);
  ASSERT_FALSE(zero.empty());
  EXPECT_EQ(zero.front().name, "p300000");
}

}  // namespace
