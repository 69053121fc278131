// The service that plays uploads again, and a game pointed at it.
#include "tests/replay/verified_game.h"

#include "base/service_options.h"

namespace tx_replay {

void VerifiedGame::SetUp() {
  ASSERT_TRUE(server.start()) << server.log();
  eng::Options o;
  o.extra[tx::kLeaderboardUrlOption] = "http://127.0.0.1:" + std::to_string(server.port());
  o.http_wait = true;
  o.http_timeout = 5;
  o.scene = "rm_menu";
  h = std::make_unique<tx_test::GameHarness>(o);
  h->start();
}

std::string VerifiedGame::game_log() const {
  std::string all;
  for (const auto& l : h->w().log().recent()) all += l + "\n";
  return all;
}

}  // namespace tx_replay
