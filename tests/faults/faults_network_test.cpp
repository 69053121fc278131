// A failing leaderboard and maker service: the game plays on, retries, keeps the queued result in
// "pending_data", and sends it once the service answers again.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/service_options.h"
#include "engine/core/grid.h"
#include "engine/storage/storage.h"
#include "scores/hiscores.h"
#include "tests/faults/fault_play.h"
#include "tests/faults/stub_service.h"

namespace {

namespace fs = std::filesystem;
using tx_faults::Fault;
using tx_faults::StubService;

// A result of an earlier run that is still waiting for its upload.
void queue_result(const std::string& dir) {
  eng::Grid pending = tx::default_pending_table(3);
  pending.set(tx::kColName, 0, std::string("queued"));
  pending.set(tx::kColScore, 0, 500.0);
  pending.set(tx::kColExtra, 0, 3.0);
  pending.set(3, 0, 0.0);  // table
  eng::IniFile ini;
  ini.open(dir + "/settings.ini");
  ini.write_real("SETTINGS", "version", 1);
  ini.write_string("HISCORES", "pending_data", pending.serialise());
  ASSERT_TRUE(ini.close());
}

// Whether "pending_data" in the settings file still holds the queued result.
bool still_queued(const std::string& dir) {
  eng::IniFile ini;
  ini.open(dir + "/settings.ini");
  eng::Grid pending;
  if (!tx::read_table(ini.read_string("HISCORES", "pending_data", ""), 4, tx::kPendingRows, pending)) return false;
  for (int r = 0; r < pending.height(); ++r)
    if (pending.text(tx::kColName, r) == "queued" && pending.real(tx::kColScore, r) == 500) return true;
  return false;
}

struct NetCase {
  const char* name;
  Fault fault;
  bool uploads_only;  // fetches (and the maker's paths) answer soundly
  bool refused;       // nothing listens at all
};
void PrintTo(const NetCase& c, std::ostream* os) { *os << c.name; }


class FailingService : public ::testing::TestWithParam<NetCase> {};

TEST_P(FailingService, PlaysOnRetriesAndKeepsTheQueuedResult) {
  const NetCase& c = GetParam();
  StubService stub;
  ASSERT_TRUE(stub.ok());
  stub.late_seconds = 2.5;
  stub.set_fault(c.fault, c.uploads_only);
  const std::string dir = tx_test::make_temp_dir("net");
  queue_result(dir);

  eng::Options o;
  o.http_timeout = 1;
  o.http_wait = true;  // each frame waits for its answers or their time-out: the run is the same every time
  const std::string base = c.refused ? "http://127.0.0.1:" + std::to_string(tx_faults::refused_port()) : stub.base();
  o.extra[tx::kLeaderboardUrlOption] = base;
  o.extra[tx::kMakerUrlOption] = base + "/vorn/";
  {
    tx_test::GameHarness h(o, dir);
    h.keep = true;
    h.start();
    ASSERT_TRUE(tx_faults::play_a_round(h, 400));
    EXPECT_TRUE(still_queued(dir));
    if (c.uploads_only) {
      EXPECT_EQ(h.scores().connected, 1);
      EXPECT_GE(stub.count("POST /tollix/savescores.php"), 2) << "the upload is tried again";
      EXPECT_TRUE(h.w().log().contains("Error uploading score: "));
      EXPECT_EQ(h.services().act_games, 9) << "the maker's count arrived";
    } else {
      EXPECT_EQ(h.scores().connected, -1);
      if (!c.refused) {
        EXPECT_GE(stub.count("GET /tollix/getscores.php?tb=0"), 2) << "the fetch is tried again";
      }
      EXPECT_TRUE(h.w().log().contains("Error retrieving leaderboards data"));
      EXPECT_EQ(h.services().act_games, h.services().prev_games) << "no count: the badge stays as it was";
    }

    if (!c.refused) {
      // The service recovers: the queued result goes out with the next try, and leaves the queue.
      stub.set_fault(Fault::none);
      for (int i = 0; i < 1200 && still_queued(dir); ++i) h.rt->frame({}, i % 10 == 0);
      EXPECT_FALSE(still_queued(dir));
      bool sent = false;
      for (const auto& b : stub.upload_bodies()) sent = sent || b.rfind("name=queued&score=500&ex=3&", 0) == 0;
      EXPECT_TRUE(sent);
    }
  }
  EXPECT_EQ(tx_faults::stores_problem(dir), "");
  fs::remove_all(dir);
}

const NetCase kNetCases[] = {
    {"Refused", Fault::none, false, true},
    {"FetchAfterTheTimeout", Fault::late, false, false},
    {"FetchCutOff", Fault::cut_off, false, false},
    {"FetchOf100MB", Fault::huge, false, false},
    {"FetchClosedAtOnce", Fault::closed_at_once, false, false},
    {"UploadAfterTheTimeout", Fault::late, true, false},
    {"UploadCutOff", Fault::cut_off, true, false},
    {"UploadOf100MB", Fault::huge, true, false},
    {"UploadClosedAtOnce", Fault::closed_at_once, true, false},
};

INSTANTIATE_TEST_SUITE_P(Faults, FailingService, ::testing::ValuesIn(kNetCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
