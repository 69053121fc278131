// The last game's record as the upload carries it, and the recorded games kept with the results waiting to go.
#pragma once
#include <string>

#include "protocol/replay.h"
#include "puzzle/game_record.h"
#include "engine/core/world.h"
#include "puzzle/state.h"

namespace tx {

replay::Replay replay_of(const GameRecord& r);
// The upload field of the game just ended, when its record is whole and ended with this result; else "".
std::string last_game_replay_field(eng::World& w, double score, double extra);

// Recorded games are kept in "pending_replays.json" beside the pending table, by the record they belong to.
void keep_pending_replay(eng::World& w, const std::string& name, double score, double extra, double table,
                         const std::string& field);
std::string pending_replay(eng::World& w, const std::string& name, double score, double extra, double table);
// Drops the kept games of results no longer waiting in the pending table.
void prune_pending_replays(eng::World& w);

}  // namespace tx
