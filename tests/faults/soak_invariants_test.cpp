// The soak's invariants hold in sound play and name each kind of damage done to a running game.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "puzzle/game_controller.h"
#include "puzzle/token.h"
#include "tests/faults/fault_play.h"
#include "tests/soak/invariants.h"

namespace {

// One way to spoil a running game; `reported` need only occur somewhere in the checker's answer,
// so the rest of its wording may change.
struct Damage {
  const char* name;
  std::function<void(tx_test::GameHarness& h)> apply;
  const char* reported;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class SoakInvariants : public ::testing::TestWithParam<Damage> {};

TEST_P(SoakInvariants, NameTheDamage) {
  const Damage& d = GetParam();
  tx_test::GameHarness h;
  h.start();
  ASSERT_TRUE(tx_faults::play_a_round(h, 200));
  tx_soak::Invariants inv;
  // Sound before the damage, so whatever is named afterwards comes from `apply` alone.
  ASSERT_EQ(inv.check(*h.rt), "") << "sound play";
  // No frame runs between the damage and the check, so the game has no chance to overwrite it
  // first.
  d.apply(h);
  EXPECT_NE(inv.check(*h.rt).find(d.reported), std::string::npos) << inv.check(*h.rt);
}

tx::token* some_token(tx_test::GameHarness& h, double place) {
  tx::token* t = tx::find_token(h.w(), place);
  EXPECT_NE(t, nullptr);
  return t;
}

// Each entry breaks one rule: renumbering the token of place 2 to 1, for example, leaves two on
// place 1.
const Damage kDamage[] = {
    {"SelectionNotCounted", [](tx_test::GameHarness& h) { some_token(h, 1)->selected = 1; }, "addition"},
    {"TwoTokensOnAPlace", [](tx_test::GameHarness& h) { some_token(h, 2)->my_number = 1; }, "two tokens on place 1"},
    {"LivesBelowMinusOne", [](tx_test::GameHarness& h) { h.puzzle().lives = -2; }, "lives -2"},
    {"SettingsLostTheirVersion",
     [](tx_test::GameHarness& h) { tx_faults::write_text(h.dir + "/settings.ini", "[SETTINGS]\nversion=2\n"); },
     "settings.ini reads version 2"},
    {"SettingsGone", [](tx_test::GameHarness& h) { std::filesystem::remove(h.dir + "/settings.ini"); },
     "settings.ini is missing"},
    {"InventoryDamaged", [](tx_test::GameHarness& h) { tx_faults::write_text(h.dir + "/inventory.json", "{\"rated\":"); },
     "inventory.json"},
};

// Names become test-name suffixes, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Soak, SoakInvariants, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
