// A game in the headless runtime against a real service that stores only results it has played itself: the
// service started, the game told its address and waiting for every answer, from the menu scene.
#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/server/server_process.h"
#include "tests/support/game_harness.h"

namespace tx_replay {

class VerifiedGame : public ::testing::Test {
 protected:
  void SetUp() override;
  // Frames (drawn) until done() holds, at most `frames`; whether it holds.
  template <class F>
  bool run_until(F done, int frames) {
    for (int i = 0; i < frames && !done(); ++i) h->rt->frame({}, true);
    return done();
  }
  // The game's recent log lines, for a failure's message.
  std::string game_log() const;

  tollix_test::ServerProcess server{{"--rate-limit", "0", "--require-replay"}};
  std::unique_ptr<tx_test::GameHarness> h;
};

}  // namespace tx_replay
