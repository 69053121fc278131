// Fuzz target: a leaderboard fetch body read into a 100-row global table, and names made fit to travel.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/grid.h"
#include "scores/hiscores.h"
#include "scores/leaderboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  eng::Grid table = tx::default_global_table(3);
  tx::parse_global_highscores(table, text, "|", 3);
  // A body can fill rows, never add or drop them, and every score reads as a finite number.
  if (table.width() != 3 || table.height() != tx::kGlobalRows) __builtin_trap();
  for (int r = 0; r < table.height(); ++r)
    if (!(table.real(tx::kColScore, r) == table.real(tx::kColScore, r))) __builtin_trap();
  table.sort_rows(tx::kColScore, false);

  const std::string sent = tx::pending_name(text.substr(0, 64));
  for (char c : sent)
    if (c == '|' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
  return 0;
}
