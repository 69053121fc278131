// Local high-score tables: ten records per table, sorted best first, kept in the settings store as grid texts.
#include "scores/hiscores.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "puzzle/modes.h"
#include "scores/leaderboard.h"
#include "base/globals.h"
#include "base/settings_store.h"
#include "scores/state.h"
#include "puzzle/state.h"

namespace tx {

namespace {

// Keeps one grid of ten records per local table and stores each as text under its own numbered
// key. init_hiscores sets the table count and column count first, because the other functions size
// their grids from them, then loads the stored tables and starts the online workers. At the end of
// a game, check_if_hiscore tells whether the score qualifies and insert_hiscore places it and
// saves. The grids live in scores::State, which the leaderboard client shares.
std::string local_key(int t) { return "local_data_" + std::to_string(t); }

int lists_of(const scores::State& s) { return int(s.hs_lists); }
int elements_of(const scores::State& s) { return int(s.hs_elements); }

void fill_row(eng::Grid& gr, int row, const std::string& name, double score, double extra) {
  gr.set(kColName, row, name);
  gr.set(kColScore, row, score);
  gr.set(kColExtra, row, extra);
}

// The local table of the current game mode; created on the spot if start-up has not run.
eng::Grid& current_local(eng::World& w) {
  puzzle::State& ps = puzzle::state(w);
  scores::State& ss = scores::state(w);
  const size_t t = size_t(get_table_number(ps.game_mode));
  // Grows to whichever is larger, the configured count or the index needed: with no lists set and
  // table 2 wanted, three default tables are made.
  if (ss.lhs.size() <= t)
    ss.lhs.resize(size_t(std::max(lists_of(ss), int(t) + 1)), default_local_table(elements_of(ss)));
  return ss.lhs[t];
}

}  // namespace

eng::Grid default_local_table(int elements) {
  eng::Grid gr(elements, kLocalRows);
  // Scores run from 100 down to 10. The extra value is half the rank count rounded up: row 0 gets
  // 5, row 1 gets ceil(4.5) = 5, row 9 gets 1.
  for (int j = 0; j < kLocalRows; ++j) fill_row(gr, j, kDefaultName, (10 - j) * 10, std::ceil((10 - j) / 2.0));
  return gr;
}

eng::Grid default_global_table(int elements) {
  eng::Grid gr(elements, kGlobalRows);
  for (int j = 0; j < kGlobalRows; ++j) fill_row(gr, j, kDefaultName, 0, 0);
  return gr;
}

eng::Grid default_pending_table(int elements) {
  // One column more than a score record: index `elements` holds the number of the table the result
  // belongs to, -1 while the row is unused.
  eng::Grid gr(elements + 1, kPendingRows);
  for (int j = 0; j < kPendingRows; ++j) {
    fill_row(gr, j, "", 0, 0);
    gr.set(elements, j, -1.0);
  }
  return gr;
}

bool read_table(const std::string& text, int w, int h, eng::Grid& out) {
  eng::Grid gr;
  // A grid of another shape would break every loop that relies on the table's rows.
  if (!gr.deserialise(text) || gr.width() != w || gr.height() != h) return false;
  // Moved only after the shape check, so a failed read leaves the caller's table as it was.
  out = std::move(gr);
  return true;
}

void init_hiscores(eng::World& w, double lists, double elements) {
  scores::State& ss = scores::state(w);
  ss.hs_lists = lists;
  ss.hs_elements = elements;
  const int n = lists_of(ss), e = elements_of(ss);
  ss.ghs.assign(size_t(n), default_global_table(e));
  ss.lhs.assign(size_t(n), eng::Grid(e, kLocalRows));
  hiscores_reset(w);
  // Has to exist before the uploader is created below, which reads the stored queue into it.
  ss.puhs = default_pending_table(e);
  hiscores_load(w);
  ss.name = load_setting(w, "SETTINGS", "player_name", kDefaultName);
  ss.last_name = ss.name;
  // Without an address nothing could be fetched or sent: no workers retrying forever; results still queue.
  if (online_tables_on(w)) {
    w.create<online_hs>(0, 0);
    w.create<online_hs_retr>(0, 0);
  } else {
    // Any value but 1 makes check_if_ghighscore answer -1, so no score counts as a global record.
    ss.connected = -1;
    w.debug("No leaderboard address: online tables off.");
  }
  w.debug("Leaderboard init finished.");
}

void hiscores_load(eng::World& w) {
  scores::State& ss = scores::state(w);
  const int e = elements_of(ss);
  if (ss.lhs.size() < size_t(lists_of(ss))) ss.lhs.resize(size_t(lists_of(ss)), default_local_table(e));
  for (int t = 0; t < lists_of(ss); ++t) {
    const std::string text = load_setting(w, "HISCORES", local_key(t), "");
    if (text.empty()) {
      ss.lhs[size_t(t)] = default_local_table(e);
      w.debug("Local leaderboard " + std::to_string(t) + " not found! (Created)");
    } else if (!read_table(text, e, kLocalRows, ss.lhs[size_t(t)])) {
      ss.lhs[size_t(t)] = default_local_table(e);
      w.debug("Local leaderboard " + std::to_string(t) + " could not be read; using the default table.");
    } else {
      // A table that was read well needs no write; the two default cases fall through to the save,
      // so the next start finds them.
      continue;
    }
    save_setting(w, "HISCORES", local_key(t), ss.lhs[size_t(t)].serialise());
  }
}

void hiscores_save(eng::World& w) {
  const scores::State& ss = scores::state(w);
  for (int t = 0; t < lists_of(ss) && size_t(t) < ss.lhs.size(); ++t)
    save_setting(w, "HISCORES", local_key(t), ss.lhs[size_t(t)].serialise());
}

void hiscores_reset(eng::World& w) {
  scores::State& ss = scores::state(w);
  for (eng::Grid& t : ss.lhs) t = default_local_table(elements_of(ss));
}

double get_table_number(double mode) { return mode_row(mode).score_table; }

double check_if_hiscore(eng::World& w) { return check_if_hiscore(w, puzzle::state(w).score); }

double check_if_hiscore(eng::World& w, double score) {
  const eng::Grid& t = current_local(w);
  double lowest = t.real(kColScore, 0);
  // Every row is scanned, so the table need not be sorted. A tie does not qualify: against a
  // lowest score of 10, 11 gives 1 and 10 gives -1.
  for (int r = 1; r < t.height(); ++r) lowest = std::min(lowest, t.real(kColScore, r));
  return score > lowest ? 1 : -1;
}

void insert_hiscore(eng::World& w, double /*position*/) {
  puzzle::State& ps = puzzle::state(w);
  scores::State& ss = scores::state(w);
  eng::Grid& t = current_local(w);
  // Ascending order brings the lowest record to row 0, where it is overwritten; the second sort
  // restores best first. The score is not checked here, so a 5 would replace a lowest 10: call
  // check_if_hiscore beforehand.
  t.sort_rows(kColScore, true);
  fill_row(t, 0, ss.name, ps.score, ps.extra_data);
  t.sort_rows(kColScore, false);
  hiscores_save(w);
}

}  // namespace tx
