// The modes table.
#include "puzzle/modes.h"

#include <cmath>
#include <iterator>
#include <string>

#include "kit/text_utils.h"

namespace tx {

namespace {

// Sets the modes apart by constant rows and turns a mode number or a wheel sector into one of
// them. Both lookups compare a field of the rows, so row order is free except for classic:
// mode_row's fallback indexes the table by that mode's number, which keeps classic at index 3. The
// rows are positional and must follow the field order of ModeRow. format_extra_data asks mode_row
// which form the counter takes.
constexpr ModeRow kModes[] = {
    {Mode::arcade, 0, true, 5, 0, false, 1, HintWait::never, true, true, true, Msg::round, Msg::no_lives_left,
     Extra::rounds, Msg::rounds_label, ":", ExtraLine::top, 1, Mode::arcade, false},
    {Mode::time_attack, 1, true, 0, 1, true, 0, HintWait::never, false, false, false, Msg::beat_the_clock,
     Msg::times_up, Extra::seconds_played, Msg::time_label, ": ", ExtraLine::bottom, 2, Mode::time_attack, true},
    // Zen's results go in classic's table.
    {Mode::zen, 2, false, 0, 0, false, 0, HintWait::every_four_seconds, false, true, true, Msg::round,
     Msg::no_lives_left, Extra::nothing, Msg::sums_label, ": ", ExtraLine::none, 0, Mode::classic, false},
    {Mode::classic, 3, true, 0, 0, false, 1, HintWait::after_five_games, false, true, true, Msg::round,
     Msg::no_lives_left, Extra::sums, Msg::sums_label, ": ", ExtraLine::bottom, 0, Mode::classic, false},
};

static_assert(std::size(kModes) == kModeCount);

}  // namespace

const ModeRow& mode_row(double game_mode) {
  for (const ModeRow& r : kModes)
    if (double(int(r.mode)) == game_mode) return r;
  return kModes[int(Mode::classic)];
}

double mode_in_sector(int sector) {
  for (const ModeRow& r : kModes)
    if (r.wheel_sector == sector) return double(int(r.mode));
  return double(int(Mode::classic));
}

std::string format_extra_data(double mode, double data) {
  switch (mode_row(mode).extra) {
    case Extra::seconds_played: {
      // The fraction is dropped before the split, so 125.9 becomes 125 and reads 02:05. Minutes do
      // not roll over into hours: 3600 reads 60:00.
      const long long s = static_cast<long long>(std::floor(data));
      return string_lpad(std::to_string(s / 60), 2, "0") + ":" + string_lpad(std::to_string(s % 60), 2, "0");
    }
    case Extra::rounds:
    case Extra::sums: {
      char buf[32];
      return std::string(number_text(data, buf));
    }
    case Extra::nothing: break;
  }
  return "";
}

}  // namespace tx
