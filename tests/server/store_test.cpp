// Both stores, one table of cases: the same order, ids, refusals and notices.
#include "store.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "pg_cluster.h"
#include "server_process.h"

namespace {

using namespace tollix_server;
using tollix_test::PgCluster;
using tollix_test::TempDir;

// Runs the same cases against the SQLite and the PostgreSQL store through the common Store
// interface, calling it directly without a server. SetUp chooses a database that is still without
// tables, and open() then connects to it, as often as a test needs, so that several stores can act
// as separate nodes or as an operator's command beside the service. insert() and names() reduce
// batches and tables to plain lists that can be compared whole. The first open has to be one that
// may create the tables.
class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  // For SQLite this is only a path; no file exists there until a store is opened with create set.
  // For PostgreSQL it is the connection string of a new database.
  void SetUp() override {
    if (GetParam() == "sqlite") {
      db_ = dir_.file("scores.db");
      return;
    }
    PgCluster& pg = PgCluster::shared();
    ASSERT_TRUE(pg.ok()) << pg.error();
    db_ = pg.fresh_database();
    ASSERT_FALSE(db_.empty()) << pg.error();
  }

  // Each call makes another connection to the same database. On failure it records the error and
  // returns null, so callers must check the pointer before using it.
  std::unique_ptr<Store> open(bool create = true) {
    std::string error;
    std::unique_ptr<Store> store = Store::open(db_, create, error);
    EXPECT_TRUE(store) << error;
    return store;
  }

  // Ids of the stored results; with a window, those of repeats are the earlier result's, negated.
  static std::vector<int64_t> insert(Store& store, const std::vector<Upload>& uploads, int64_t window = 0) {
    // The batch holds pointers into uploads, which stays alive and unchanged for the whole call.
    std::vector<const Upload*> batch;
    for (const Upload& u : uploads) batch.push_back(&u);
    std::vector<Inserted> done;
    std::string error;
    EXPECT_TRUE(store.insert_batch(batch, window, done, error)) << error;
    std::vector<int64_t> ids;
    // The sign carries the duplicate flag, which works because ids are positive: a result stored
    // as 1 and then repeated gives 1 and -1.
    for (const Inserted& d : done) ids.push_back(d.duplicate ? -d.id : d.id);
    return ids;
  }

  // An empty table and a failed read both give an empty list; the check on the error text tells
  // them apart.
  static std::vector<std::string> names(Store& store, int table, int limit = 100) {
    std::string error;
    std::vector<std::string> out;
    for (const StoredResult& r : store.top(table, limit, error)) out.push_back(r.name);
    EXPECT_EQ(error, "");
    return out;
  }

  TempDir dir_;
  std::string db_;
};

TEST_P(StoreTest, BatchesKeepLeaderboardOrderAndArrival) {
  auto store = open();
  ASSERT_TRUE(store);
  // The fields are name, score, extra and table, so "other" goes to table 1 in the middle of a
  // batch for table 0.
  const std::vector<int64_t> first =
      insert(*store, {{"a", 50, 1, 0}, {"b", 70, 2, 0}, {"other", 999, 0, 1}, {"c", 50, 3, 0}});
  ASSERT_EQ(first.size(), 4u);
  for (size_t i = 1; i < first.size(); ++i) EXPECT_GT(first[i], first[i - 1]) << "ids follow the batch";
  const std::vector<int64_t> second = insert(*store, {{"d", 50, 4, 0}, {"e", 80, 5, 0}});
  ASSERT_EQ(second.size(), 2u);
  EXPECT_GT(second[0], first.back());

  EXPECT_EQ(names(*store, 0), (std::vector<std::string>{"e", "b", "a", "c", "d"}))
      << "equal scores stay in arrival order, within a batch and across batches";
  EXPECT_EQ(names(*store, 0, 2), (std::vector<std::string>{"e", "b"}));
  EXPECT_EQ(names(*store, 1), (std::vector<std::string>{"other"}));
  EXPECT_TRUE(names(*store, 2).empty());

  std::string error;
  const std::vector<StoredResult> rows = store->top(0, 1, error);
  ASSERT_EQ(rows.size(), 1u);
  // The best row is "e", the second upload of the second batch, so its id must be the second one
  // returned there.
  EXPECT_EQ(rows[0].id, second[1]);
  EXPECT_EQ(rows[0].score, 80);
  EXPECT_EQ(rows[0].extra, 5);
  EXPECT_EQ(rows[0].table, 0);
  // Creation time is in seconds since the epoch; the bound rules out a column left at zero.
  EXPECT_GT(rows[0].created, 1700000000);
}

TEST_P(StoreTest, NamesComeBackByteForByte) {
  // Each could end a quoted element, an array or a statement if it were
  // pasted into SQL instead of passed as a value.
  const std::vector<std::string> awkward = {
      "plain", "quote\"inside", "back\\slash", "{braces,comma}", "it's", "'); DROP TABLE results; --",
      "NULL",  "  spaced  ",    "Zoë ★ 名前",  "\\\"",           ""};
  auto store = open();
  ASSERT_TRUE(store);
  std::vector<Upload> uploads;
  for (size_t i = 0; i < awkward.size(); ++i) {
    // Scores fall by one from 1000, so the leaderboard order is the order of the list and the
    // names can be compared as a whole.
    uploads.push_back({awkward[i], static_cast<long long>(1000 - i), 0, 2});
  }
  insert(*store, uploads);
  EXPECT_EQ(names(*store, 2), awkward);
}

TEST_P(StoreTest, DeleteTakesOnlyWhatIsThere) {
  auto store = open();
  ASSERT_TRUE(store);
  const std::vector<int64_t> ids = insert(*store, {{"keep", 10, 0, 0}, {"cheat", 999, 0, 0}});
  std::string error;
  // The return value is the number of rows removed. Deleting the same id again, or one never given
  // out, gives 0 and leaves the error empty.
  EXPECT_EQ(store->delete_result(ids[1], error), 1);
  EXPECT_EQ(store->delete_result(ids[1], error), 0);
  EXPECT_EQ(store->delete_result(ids[1] + 1000, error), 0);
  EXPECT_EQ(error, "");
  EXPECT_EQ(names(*store, 0), (std::vector<std::string>{"keep"}));
}

TEST_P(StoreTest, OperatorCommandsCreateNothing) {
  std::string error;
  EXPECT_FALSE(Store::open(db_, false, error)) << "no tables yet";
  EXPECT_NE(error, "");
  // Creates the tables and closes the store again, so the next open finds a database that is
  // ready.
  ASSERT_TRUE(open(true)) << "the service creates them";
  EXPECT_TRUE(open(false)) << "then a command may open it";
}

TEST_P(StoreTest, AnotherConnectionsCommitIsNoticed) {
  auto service = open();
  auto command = open(false);
  ASSERT_TRUE(service && command);
  // A store either tells of the change, naming the table and its best new
  // score, or moves data_version for its caller to look at.
  std::mutex mutex;
  std::vector<StoreChange> told;
  // The callback may run on a thread of the store's own, so the mutex guards the list wherever it
  // is touched.
  service->watch([&](const std::vector<StoreChange>& changes) {
    std::lock_guard<std::mutex> lock(mutex);
    told.insert(told.end(), changes.begin(), changes.end());
  });
  // Give a listener time to start, and forget what it said then.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Taken before the insert, so any later difference comes from the other connection.
  const int64_t before = service->data_version();
  {
    std::lock_guard<std::mutex> lock(mutex);
    told.clear();
  }
  insert(*command, {{"elsewhere", 5, 0, 1}, {"better", 9, 0, 1}});
  auto noticed = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    // A notice gives one best score for a table, here 9, the higher of the two in the batch.
    for (const StoreChange& c : told) {
      if (c.table == 1 && c.best_score == 9) return true;
    }
    return service->data_version() != before;
  };
  // Bounds the wait at two seconds; the steady clock is not moved by changes to the system time.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!noticed() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(noticed());
  // Ends the callbacks while the list and mutex they capture still exist; both are destroyed
  // before the service is.
  service->watch(nullptr);
  EXPECT_EQ(names(*service, 1), (std::vector<std::string>{"better", "elsewhere"}));
}

TEST_P(StoreTest, SeedFillsEveryTableWithinRange) {
  auto store = open();
  ASSERT_TRUE(store);
  std::string error;
  // 300 results spread evenly give 100 for each table, with scores from 1 to 1000. Reading with a
  // limit of 1000 lets a table that got too many show it.
  ASSERT_TRUE(store->seed(300, 7, 1000, error)) << error;
  size_t total = 0;
  for (int t = 0; t < kTableCount; ++t) {
    const std::vector<StoredResult> rows = store->top(t, 1000, error);
    EXPECT_EQ(rows.size(), 100u) << "table " << t;
    total += rows.size();
    for (const StoredResult& r : rows) {
      EXPECT_GE(r.score, 1);
      EXPECT_LE(r.score, 1000);
    }
  }
  EXPECT_EQ(total, 300u);
}

// A retry after a lost answer, or a replay, is the same result sent again:
// within the window it is stored once, whichever node or batch it reaches.
TEST_P(StoreTest, AnIdenticalRecentResultIsStoredOnceByEveryNode) {
  auto node = open();
  auto other = open();
  ASSERT_TRUE(node && other);
  // All four lie within the 600-second window, and only the second matches an earlier one in name,
  // score, extra and table.
  const std::vector<int64_t> first =
      insert(*node, {{"Ann", 250, 3, 1}, {"Ann", 250, 3, 1}, {"Ann", 250, 3, 2}, {"Ann", 250, 4, 1}}, 600);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_GT(first[0], 0);
  EXPECT_EQ(first[1], -first[0]) << "a repeat within the batch";
  EXPECT_GT(first[2], 0) << "another table is another result";
  EXPECT_GT(first[3], 0) << "another extra is another result";
  EXPECT_EQ(insert(*other, {{"Ann", 250, 3, 1}, {"Bob", 250, 3, 1}}, 600)[0], -first[0]) << "seen by another node";
  EXPECT_GT(insert(*other, {{"Ann", 250, 3, 1}}, 0)[0], 0) << "without a window every one is stored";
  // All four scores are 250, so the order is that of arrival: two from the first batch, Bob from
  // the other node, then the repeat stored without a window.
  EXPECT_EQ(names(*node, 1), (std::vector<std::string>{"Ann", "Ann", "Bob", "Ann"}));

  // Several nodes storing the same new result at the same moment keep one row.
  std::vector<std::unique_ptr<Store>> nodes;
  // Every thread gets a store of its own, so the races are between connections. The vector is
  // complete before the first thread starts, so the references they capture stay valid.
  for (int i = 0; i < 4; ++i) nodes.push_back(open());
  std::vector<std::thread> racers;
  for (auto& n : nodes) {
    ASSERT_TRUE(n);
    racers.emplace_back([&n] {
      // Four threads with five tries each send the same result 20 times, and one row may remain.
      for (int k = 0; k < 5; ++k) insert(*n, {{"Race", 7, 0, 0}}, 600);
    });
  }
  for (std::thread& t : racers) t.join();
  EXPECT_EQ(names(*node, 0), (std::vector<std::string>{"Race"}));
}

// A store from before the daily deal's games were kept (every game's seed required) keeps its games and takes the
// day's games of several players, which share the day's seed; each game is still stored once.
TEST_P(StoreTest, AStoreFromBeforeDailyGamesKeepsItsGamesAndTakesThem) {
  const auto verified = [](Store& store, const Upload& u) {
    Inserted done;
    std::string error;
    EXPECT_TRUE(store.insert_verified(u, done, error)) << error;
    return done;
  };
  // The last three fields are the deal, the game's data and its seed; deal 0 marks a game outside
  // the daily deal.
  const Upload old_game{"Old", 5, 0, 0, 0, "old game", 7};
  int64_t old_id = 0;
  {
    std::unique_ptr<Store> store = open();
    ASSERT_TRUE(store);
    old_id = verified(*store, old_game).id;
  }
  // Puts the replays table back to its earlier form. SQLite cannot add a constraint to an existing
  // column, so the table is rebuilt and its rows copied; PostgreSQL alters the column and drops
  // the newest version row, so the schema counts as one step older.
  const char* const back = GetParam() == "sqlite"
      ? "CREATE TABLE r (result INTEGER PRIMARY KEY REFERENCES results (id) ON DELETE CASCADE,"
        " digest BLOB NOT NULL UNIQUE, seed INTEGER NOT NULL UNIQUE, data BLOB NOT NULL);"
        "INSERT INTO r SELECT * FROM replays; DROP TABLE replays; ALTER TABLE r RENAME TO replays"
      : "ALTER TABLE replays ALTER COLUMN seed SET NOT NULL;"
        "DELETE FROM schema_version WHERE version = (SELECT max(version) FROM schema_version)";
  if (GetParam() == "sqlite") {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, back, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    sqlite3_close(handle);
  } else {
    PGconn* conn = PQconnectdb(db_.c_str());
    PGresult* r = PQexec(conn, back);
    // PQexec runs both statements and returns the result of the last one, in a single transaction,
    // so a failure in either shows here.
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
  }

  // This open meets the old form and has to bring it up to date before the inserts below can work.
  std::unique_ptr<Store> store = open();
  ASSERT_TRUE(store);
  const uint64_t day_seed = 1234567;
  // Same deal and same seed but different data, which the old unique seed would have refused for
  // the second player.
  const Upload ann{"Ann", 9, 0, 3, 20270104, "ann's game", day_seed}, bob{"Bob", 8, 0, 3, 20270104, "bob's game", day_seed};
  const Inserted a = verified(*store, ann), b = verified(*store, bob);
  EXPECT_FALSE(a.duplicate || a.seed_taken || b.duplicate || b.seed_taken);
  EXPECT_GT(b.id, a.id);
  Upload again = ann;
  again.name = "Cy";
  // The game's data decides what a repeat is, not the name: Ann's game sent by Cy is reported as a
  // duplicate with Ann's id.
  const Inserted c = verified(*store, again);
  EXPECT_TRUE(c.duplicate);
  EXPECT_EQ(c.id, a.id);
  // Elsewhere a seed is still stored once.
  const Inserted other = verified(*store, Upload{"Dee", 6, 0, 0, 0, "another game on 7", 7});
  // Seed 7 already belongs to the old game, which also shows that its seed was kept through the
  // change.
  EXPECT_TRUE(other.seed_taken);
  std::string data, error;
  EXPECT_TRUE(store->replay_data(old_id, data, error)) << error;
  EXPECT_EQ(data, "old game");
  EXPECT_TRUE(store->replay_data(b.id, data, error)) << error;
  EXPECT_EQ(data, "bob's game");
  // Cy's copy left no row behind.
  EXPECT_EQ(names(*store, 3), (std::vector<std::string>{"Ann", "Bob"}));
}

INSTANTIATE_TEST_SUITE_P(BothStores, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
