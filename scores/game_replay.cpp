// Recorded games for upload: the game record in the replay form, and their file beside the pending table.
#include "scores/game_replay.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/storage/storage.h"
#include "base/globals.h"
#include "scores/hiscores.h"
#include "scores/state.h"

namespace tx {

namespace {

// Turns a finished game's record into a replay, packs it into the text an upload carries, and
// keeps such texts in a JSON array until their results leave the pending table. upload_highscore
// adds an entry through keep_pending_replay, and the uploader looks it up with pending_replay when
// it sends the row. An entry and its row share no id: they are matched by name, score, extra and
// table, so these four must be exactly the values the pending table holds.
constexpr const char* kFile = "pending_replays.json";
constexpr size_t kMaxFile = 1u << 20;

// A pause entry is recognised by its flag before the type is looked at. Types without a case of
// their own become wheel.
replay::Kind kind_of(const RecordedInput& in) {
  if (in.pause) return in.paused ? replay::Kind::pause : replay::Kind::resume;
  switch (in.type) {
    case eng::InputType::Press: return replay::Kind::press;
    case eng::InputType::Move: return replay::Kind::move;
    case eng::InputType::Release: return replay::Kind::release;
    case eng::InputType::KeyDown: return replay::Kind::key_down;
    case eng::InputType::KeyUp: return replay::Kind::key_up;
    default: return replay::Kind::wheel;
  }
}

nlohmann::json read_kept(eng::World& w) {
  std::string text;
  if (!eng::read_file(w.storage_path(kFile), text, kMaxFile)) return nlohmann::json::array();
  // With exceptions off, broken text parses to a discarded value; that is no array, so it ends as
  // an empty list, like a missing file.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  return j.is_array() ? j : nlohmann::json::array();
}

void write_kept(eng::World& w, const nlohmann::json& j) {
  if (!eng::atomic_write(w.storage_path(kFile), j.dump(), &w.log())) w.debug("Could not keep the recorded games.");
}

bool same_row(const nlohmann::json& e, const std::string& name, double score, double extra, double table) {
  // A missing table field reads as -2, which differs from the -1 of an unused pending row.
  return e.is_object() && e.value("name", std::string()) == name && e.value("score", -1.0) == score &&
         e.value("extra", -1.0) == extra && e.value("table", -2.0) == table;
}

}  // namespace

replay::Replay replay_of(const GameRecord& r) {
  replay::Replay out;
  out.seed = r.seed;
  out.mode = uint32_t(r.mode);
  out.target = uint32_t(r.target);
  out.games_played = uint32_t(std::max(0.0, r.games_played));
  out.platform = uint32_t(r.platform);
  out.display_w = uint32_t(std::max(0, r.display_w));
  out.display_h = uint32_t(std::max(0, r.display_h));
  out.device_class = uint32_t(std::max(0, r.device_class));
  out.handheld = r.handheld ? 1 : 0;
  out.view_w2 = uint32_t(std::lround(r.view_w * 2));
  out.view_h2 = uint32_t(std::lround(r.view_h * 2));
  out.frames = r.frames;
  out.inputs.reserve(r.inputs.size());
  for (const RecordedInput& in : r.inputs) {
    replay::Input o;
    o.frame = in.frame;
    o.kind = kind_of(in);
    // Positions travel as rounded half units: 10.3 doubles to 20.6 and is stored as 21, which
    // ReplayFeed turns back into 10.5.
    o.x2 = int32_t(std::lround(in.x * 2));
    o.y2 = int32_t(std::lround(in.y * 2));
    o.key = uint32_t(in.key);
    o.steps = in.steps;
    out.inputs.push_back(o);
  }
  return out;
}

std::string last_game_replay_field(eng::World& w, double score, double extra) {
  const GameRecord& r = game_record(w);
  // The extra value is compared by its whole part because upload_highscore queues it rounded down.
  if (!r.finished || !r.game_over || r.score != score || std::floor(r.extra) != std::floor(extra)) return {};
  const std::string packed = replay::encode(replay_of(r));
  return packed.empty() ? std::string() : replay::encode_field(packed);
}

void keep_pending_replay(eng::World& w, const std::string& name, double score, double extra, double table,
                         const std::string& field) {
  if (field.empty()) return;
  nlohmann::json kept = read_kept(w);
  kept.push_back({{"name", name}, {"score", score}, {"extra", extra}, {"table", table}, {"rp", field}});
  write_kept(w, kept);
  // The result's row must already be in the pending table: an entry without a matching row is
  // dropped again here.
  prune_pending_replays(w);
}

std::string pending_replay(eng::World& w, const std::string& name, double score, double extra, double table) {
  for (const nlohmann::json& e : read_kept(w))
    if (same_row(e, name, score, extra, table) && e["rp"].is_string()) return e["rp"].get<std::string>();
  return {};
}

void prune_pending_replays(eng::World& w) {
  const scores::State& ss = scores::state(w);
  const nlohmann::json kept = read_kept(w);
  nlohmann::json still = nlohmann::json::array();
  const int tc = int(ss.hs_elements);
  for (const nlohmann::json& e : kept) {
    bool waiting = false;
    // Uploaded rows hold score -1 and unused ones 0, so neither keeps an entry alive.
    for (int r = 0; r < ss.puhs.height() && !waiting; ++r)
      waiting = ss.puhs.real(kColScore, r) > 0 && same_row(e, ss.puhs.text(kColName, r), ss.puhs.real(kColScore, r),
                                                          ss.puhs.real(kColExtra, r), ss.puhs.real(tc, r));
    if (waiting) still.push_back(e);
  }
  // Entries are only left out, never changed, so equal sizes mean the file is already right.
  if (still.size() != kept.size()) write_kept(w, still);
}

}  // namespace tx
