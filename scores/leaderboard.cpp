// Leaderboard client: fetching the three all-time tables, queueing results and uploading them, best first.
#include "scores/leaderboard.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "protocol/check_value.h"
#include "protocol/name_text.h"
#include "engine/core/app.h"
#include "engine/platform/device.h"
#include "engine/net/http.h"
#include "engine/storage/storage.h"
#include "engine/core/world.h"
#include "scores/game_replay.h"
#include "scores/hiscores.h"
#include "base/service_options.h"
#include "base/settings_store.h"
#include "scores/state.h"
#include "puzzle/state.h"

#ifndef TOLLIX_LEADERBOARD_URL
// Talks to the leaderboard service through two objects driven by alarms and HTTP answers.
// online_hs_retr fetches the global tables one at a time and sets the shared `connected` to 1
// after the last. online_hs waits for that value, then posts the rows queued in `puhs` one by one;
// its removal starts a new retriever, so the tables are fetched again afterwards. upload_highscore
// fills the queue and saves it to the settings store, from which a new uploader reads it back.
#define TOLLIX_LEADERBOARD_URL ""
#endif
#ifndef TOLLIX_CHECK_KEY
#define TOLLIX_CHECK_KEY TOLLIX_DEFAULT_CHECK_KEY
#endif

namespace tx {

namespace {

constexpr double kRetrySeconds = 5;

// Gives a double as a plain whole number for the address: 2.0 becomes "2", not "2.000000".
std::string whole_text(double v) { return std::to_string(static_cast<long long>(std::floor(v))); }

// The table number sits right behind the record's own fields: with three elements in columns 0 to
// 2, it is column 3.
int table_column(const scores::State& s) { return int(s.hs_elements); }

}  // namespace

std::string leaderboard_base(eng::World& w) {
  return service_address(w, kLeaderboardUrlOption, TOLLIX_LEADERBOARD_URL, "");
}

void save_pending(eng::World& w) { save_setting(w, "HISCORES", "pending_data", scores::state(w).puhs.serialise()); }

std::string pending_name(std::string_view raw) {
  // The service refuses names with format characters; left in, the player's result would be refused and lost.
  const std::string stripped = without_format_characters(raw);
  const std::string_view name = stripped;
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // U+0080..U+009F, the C1 controls, are the two bytes C2 80 .. C2 9F.
    const bool c1 = c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(name[i + 1]) <= 0x9F;
    // The "|" also separates the fields of a fetched table. Other bytes from 0x80 up pass through,
    // so accented letters in UTF-8 survive.
    if (c == '|' || c < 0x20 || c == 0x7F || c1) {
      out += '/';
      // Skips the second byte of the pair, so one control character becomes one "/" and no stray
      // half is left.
      if (c1) ++i;
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string upload_body(const std::string& key, const std::string& name, double score, double extra, double table,
                        const std::string& replay_field) {
  // The rounded numbers are used both in the form and in the check value, so the two agree: 120.9
  // is sent and checked as 120. The check value takes the name before URL encoding.
  const long long s = static_cast<long long>(std::floor(score));
  const long long e = static_cast<long long>(std::floor(extra));
  const int t = static_cast<int>(std::floor(table));
  std::string body = "name=" + eng::Http::url_encode(name) + "&score=" + std::to_string(s) + "&ex=" +
                     std::to_string(e) + "&cs=" + std::to_string(tollix_check_value(key, t, name, s, e, replay_field)) +
                     "&tb=" + std::to_string(t);
  // Appended as it stands, without URL encoding, so the field must already be fit for a form body.
  if (!replay_field.empty()) body += "&rp=" + replay_field;
  return body;
}

double check_if_ghighscore(eng::World& w) { return check_if_ghighscore(w, puzzle::state(w).score); }

double check_if_ghighscore(eng::World& w, double score) {
  return check_if_ghighscore(w, score, get_table_number(puzzle::state(w).game_mode));
}

double check_if_ghighscore(eng::World& w, double score, double table) {
  const scores::State& ss = scores::state(w);
  if (ss.connected != 1) return -1;
  if (score <= 0) return -1;
  // The table must be a whole index into the global tables: -1 from an unused row, 1.5 and NaN all
  // end here, before the cast to an index.
  if (table < 0 || table >= double(ss.ghs.size()) || table != std::floor(table)) return -1;
  const eng::Grid& t = ss.ghs[size_t(table)];
  if (t.height() == 0) return 1;
  double lowest = t.real(kColScore, 0);
  for (int r = 1; r < t.height(); ++r) lowest = std::min(lowest, t.real(kColScore, r));
  // A tie with the lowest row does not qualify.
  return score > lowest ? 1 : -1;
}

void upload_highscore(eng::World& w) {
  puzzle::State& ps = puzzle::state(w);
  scores::State& ss = scores::state(w);
  if (ss.puhs.height() == 0) ss.puhs = default_pending_table(int(ss.hs_elements));
  // Puts the lowest row first, the one to give up. Uploaded rows (-1) are reused before unused
  // ones (0), and once ten results wait, a new one must beat the weakest of them.
  ss.puhs.sort_rows(kColScore, true);
  if (ps.score > ss.puhs.real(kColScore, 0)) {
    ss.puhs.set(kColName, 0, pending_name(ss.name));
    ss.puhs.set(kColScore, 0, ps.score);
    ss.puhs.set(kColExtra, 0, std::floor(ps.extra_data));
    ss.puhs.set(table_column(ss), 0, get_table_number(ps.game_mode));
    // Must come before an uploader is created: its on_create replaces the table in memory with the
    // stored one, and an unsaved result would be lost.
    save_pending(w);
    // Called once the row is filled, because it prunes entries without a matching row. The name is
    // taken from the table, in its cleaned form, since the later lookup compares it exactly.
    keep_pending_replay(w, ss.puhs.text(kColName, 0), ps.score, std::floor(ps.extra_data),
                        get_table_number(ps.game_mode), last_game_replay_field(w, ps.score, ps.extra_data));
  }
  if (!w.first<online_hs>() && online_tables_on(w)) w.create<online_hs>(0, 0);
}

bool online_tables_on(eng::World& w) { return !leaderboard_base(w).empty(); }

void get_global_hs(eng::World& w) {
  if (online_tables_on(w)) w.create<online_hs_retr>(0, 0);
  else scores::state(w).connected = -1;  // as a fetch that found no service
}

void parse_global_highscores(eng::Grid& grid, std::string_view text, std::string_view separator, int elements) {
  if (separator.empty() || elements < 1) return;
  // Pieces between separators; piece 0 is the text in front of the first one. Only what fits the grid is cut.
  const size_t wanted = 1 + size_t(elements) * size_t(grid.height());
  // With 3 elements and 100 rows, at most 1 + 300 = 301 pieces are cut, however long the text is.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (pieces.size() < wanted) {
    const size_t k = text.find(separator, start);
    if (k == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, k - start));
    start = k + separator.size();
  }
  // A record counts only when all its fields arrived: a body cut inside a record leaves that row as it was.
  for (int r = 0; r < grid.height(); ++r) {
    // For "|Ann|120|7|Bob|90|4", piece 0 is empty, row 0 starts at piece 1 and row 1 at piece 4.
    // Without the final "|4" there are 6 pieces, row 1 would need index 6, and the loop stops
    // before it.
    const size_t first = size_t(elements) * size_t(r) + 1;
    if (first + size_t(elements) - 1 >= pieces.size()) break;
    grid.set(kColName, r, std::string(pieces[first]));
    for (int f = 1; f < elements; ++f) grid.set(f, r, eng::parse_number(std::string(pieces[first + size_t(f)])));
  }
}

void parse_global_highscores(eng::World& w, std::string_view text, std::string_view separator, double table) {
  scores::State& ss = scores::state(w);
  if (table < 0 || table >= double(ss.ghs.size())) return;
  parse_global_highscores(ss.ghs[size_t(table)], text, separator, int(ss.hs_elements));
}

// Retriever.

void online_hs_retr::on_create() {
  persistent = true;
  eng::World& w = world();
  // From here until the last table has arrived, uploads wait and no score counts as a global
  // record.
  scores::state(world()).connected = -1;
  w.debug("Retreiving leaderboards data...");
  if (!w.device().network) {
    destroy();
    return;
  }
  table = 0;
  stage = kFetch;
  alarm[0] = 1;
}

void online_hs_retr::on_alarm(int n) {
  if (n != 0) return;
  eng::World& w = world();
  scores::State& ss = scores::state(world());
  if (!w.device().network) {
    destroy();
    return;
  }
  // Another retriever finished (or a fetch is being redone elsewhere): staying idle would leak this one.
  if (ss.connected != -1) {
    destroy();
    return;
  }
  // The alarm serves two steps. In kFetch it sends the request and sets no new alarm, as on_http
  // does that; in kNextTable it moves on to the following table.
  if (stage == kFetch) {
    const std::string base = leaderboard_base(w);
    loadhttp = w.http_get(this, base.empty() ? std::string() : base + "/tollix/getscores.php?tb=" + whole_text(table));
    return;
  }
  table += 1;
  // With three lists, tables 0, 1 and 2 are fetched; when `table` reaches 3 the set is complete
  // and `connected` becomes 1.
  if (table < ss.hs_lists) {
    stage = kFetch;
    alarm[0] = 1;
  } else {
    ss.connected = 1;
    destroy();
  }
}

void online_hs_retr::on_http(const eng::HttpAnswer& a) {
  // An answer to some other request is ignored.
  if (a.id != loadhttp) return;
  loadhttp = -1;
  eng::World& w = world();
  scores::State& ss = scores::state(world());
  // The alarm counts frames, so the delay is scaled by the frame rate: at 60 frames a second, 5
  // seconds are 300.
  const int retry = int(kRetrySeconds * w.frame_rate);
  if (a.status < 0) {
    w.debug("Error retrieving leaderboards data: NO DATA");
    // `stage` and `table` stay as they are, so the alarm asks for the same table again.
    ss.connected = -1;
    alarm[0] = retry;
  } else if (!a.result.empty() && a.result[0] == '|') {
    w.debug("Leaderboards data received!");
    // A usable answer starts with the separator, which leaves piece 0 empty and puts the first
    // name in piece 1.
    parse_global_highscores(w, a.result, "|", table);
    stage = kNextTable;
    alarm[0] = 1;
  } else {
    w.debug("Error retrieving leaderboards data: ");
    ss.connected = -1;
    alarm[0] = retry;
  }
}

void online_hs_retr::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, table, loadhttp);
  out["stage"] = stage == kFetch ? "fetch" : "next table";
}

// Uploader.

void online_hs::on_create() {
  persistent = true;
  eng::World& w = world();
  scores::State& ss = scores::state(world());
  if (ss.puhs.height() == 0) ss.puhs = default_pending_table(int(ss.hs_elements));
  const std::string text = load_setting(w, "HISCORES", "pending_data", "");
  if (text.empty()) {
    save_pending(w);
    w.debug("Leaderboard upload system: INIT");
  } else if (!read_table(text, int(ss.hs_elements) + 1, kPendingRows, ss.puhs)) {
    // The unreadable text is then overwritten with the table in memory, so the next start can read
    // it.
    w.debug("Pending scores could not be read; keeping the table in memory.");
    save_pending(w);
  }
  upload_hs = -1;
  waiting_for_reply = 0;
  alarm[0] = 1;
}

void online_hs::on_alarm(int n) {
  if (n != 0) return;
  eng::World& w = world();
  // One request at a time: nothing is sent until the global tables are in and the previous answer
  // has come.
  if (scores::state(world()).connected == 1 && !truth(waiting_for_reply)) {
    send_best();
    // send_best destroys this object when nothing is left to send; the alarm must not be set again
    // then.
    if (!alive()) return;
  }
  // A frame count equal to the frame rate, so the queue is looked at about once a second.
  alarm[0] = w.frame_rate;
  if (!w.device().network) destroy();
}

// Rows that do not qualify for their own table stay queued but must not hold back the rows behind them.
void online_hs::send_best() {
  eng::World& w = world();
  scores::State& ss = scores::state(world());
  eng::Grid& p = ss.puhs;
  const int tc = table_column(ss);
  p.sort_rows(kColScore, false);
  for (int r = 0; r < p.height(); ++r) {
    const double score = p.real(kColScore, r), table = p.real(tc, r);
    const double q = check_if_ghighscore(w, score, table);
    w.debug("Checking score to upload:" + eng::number_text(score) + " (" + p.text(kColName, r) +
            ") Table: " + eng::number_text(table) + ": " + eng::number_text(q));
    // Rows are sorted best first, so after the first score of 0 or less there is nothing more to
    // send.
    if (score <= 0) break;
    if (q != 1) continue;
    // Copied because upload_highscore may sort or overwrite the rows before the answer arrives;
    // sent_row later finds the record by these values.
    sent_name_ = p.text(kColName, r);
    sent_score_ = score;
    sent_extra_ = p.real(kColExtra, r);
    sent_table_ = table;
    const std::string base = leaderboard_base(w);
    const std::string url = base.empty() ? std::string() : base + "/tollix/savescores.php?";
    const std::string body =
        upload_body(TOLLIX_CHECK_KEY, sent_name_, sent_score_, sent_extra_, sent_table_,
                    pending_replay(w, sent_name_, sent_score_, sent_extra_, sent_table_));
    upload_hs = w.http_post(this, url, body);
    waiting_for_reply = 1;
    w.debug("Trying to upload score:" + url + body);
    // One row per call; the next follows from a later alarm, once on_http has cleared
    // waiting_for_reply.
    return;
  }
  // Reached when no row qualifies any more. Rows with a positive score that missed their table
  // remain in the saved queue for a later uploader.
  w.debug("Upload finished!");
  save_pending(w);
  destroy();
}

namespace {

// A refusal of the service will not change on retry; a time-out, a rate limit or a server fault may heal.
bool refused(const eng::HttpAnswer& a) {
  // So 400 or 403 drops the result, while 408, 429, 500 or a lost connection keeps it queued.
  return a.status == eng::HttpAnswer::kHttpError && a.http_code >= 400 && a.http_code < 500 && a.http_code != 408 &&
         a.http_code != 429;
}

}  // namespace

int online_hs::sent_row() const {
  const eng::Grid& p = scores::state(world()).puhs;
  const int tc = table_column(scores::state(world()));
  // All four fields must match. If two rows are identical, the first is taken, which makes no
  // difference as they hold the same result.
  for (int r = 0; r < p.height(); ++r)
    if (p.real(kColScore, r) == sent_score_ && p.text(kColName, r) == sent_name_ &&
        p.real(kColExtra, r) == sent_extra_ && p.real(tc, r) == sent_table_)
      return r;
  return -1;
}

void online_hs::on_http(const eng::HttpAnswer& a) {
  if (a.id != upload_hs) return;
  upload_hs = -1;
  waiting_for_reply = 0;
  eng::World& w = world();
  eng::Grid& p = scores::state(world()).puhs;
  const int row = sent_row();
  // Success is an answer with exactly one "0" in it: "0" passes, while "100" has two and counts as
  // an error.
  if (a.status == 0 && std::count(a.result.begin(), a.result.end(), '0') == 1) {
    if (row >= 0) {
      // Below the 0 of an unused row, so the next upload_highscore reuses this one first.
      p.set(kColScore, row, -1.0);
      p.set(kColName, row, std::string());
    }
    w.debug("Score succesfully uploaded");
    // Saved at once: a program stopped mid-run would otherwise send the same result again.
    save_pending(w);
    // Follows the change of the row, as it keeps a recorded game for as long as a matching row
    // waits.
    prune_pending_replays(w);
  } else if (a.status == 0) {
    // The row is untouched, so a later alarm sends it again.
    w.debug("Error uploading score: I've got " + a.result);
  } else if (refused(a)) {
    w.debug("Score refused (HTTP " + std::to_string(a.http_code) + "); dropped from the queue: " +
            eng::number_text(sent_score_) + " (" + sent_name_ + ") Table: " + eng::number_text(sent_table_));
    // Back to a row never used, so it neither counts as sent nor waits.
    if (row >= 0) {
      p.set(kColName, row, std::string());
      p.set(kColScore, row, 0.0);
      p.set(kColExtra, row, 0.0);
      p.set(table_column(scores::state(world())), row, -1.0);
    }
    save_pending(w);
    prune_pending_replays(w);
  } else {
    w.debug("Error uploading score: " + a.result);
  }
}

// Runs however the uploader ended. Without a network the new retriever removes itself at once.
void online_hs::on_destroy() { world().create<online_hs_retr>(0, 0); }

void online_hs::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, upload_hs, waiting_for_reply);
}

}  // namespace tx
