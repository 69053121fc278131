// The local high-score tables: defaults, qualifying, insertion and their place in the settings store.
#pragma once
#include <string>

#include "engine/core/grid.h"

namespace eng {
class World;
}

namespace tx {

// Columns of a score record.
constexpr int kColName = 0, kColScore = 1, kColExtra = 2;
constexpr int kLocalRows = 10, kGlobalRows = 100, kPendingRows = 10;
inline const char* const kDefaultName = "VORN games";

// Start-up: tables, defaults, the stored local tables, the player's name, then the two leaderboard workers.
void init_hiscores(eng::World& w, double lists, double elements);
void hiscores_load(eng::World& w);
void hiscores_save(eng::World& w);
// Refills all local tables with the default rows; the caller saves.
void hiscores_reset(eng::World& w);
double get_table_number(double mode);
// 1 when the score beats the lowest row of the current mode's local table, else -1.
double check_if_hiscore(eng::World& w);
double check_if_hiscore(eng::World& w, double score);
// Puts the last game's result into the current mode's local table and saves every table. The position is ignored.
void insert_hiscore(eng::World& w, double position = 0);

// The default tables (elements columns).
eng::Grid default_local_table(int elements);
eng::Grid default_global_table(int elements);
eng::Grid default_pending_table(int elements);

// Reads a stored table text into `out` when it is a grid of exactly w x h; false (out unchanged) otherwise.
bool read_table(const std::string& text, int w, int h, eng::Grid& out);

}  // namespace tx
