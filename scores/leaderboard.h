// The online leaderboard client: the retriever of the three all-time tables and the uploader of pending results.
#pragma once
#include <string>
#include <string_view>

#include "engine/core/grid.h"
#include "base/globals.h"

namespace tx {

// Fetches the three global tables one after the other; `connected` is 1 once all three arrived.
class online_hs_retr : public Obj {
  ENG_KIND(online_hs_retr, Obj)
 public:
  enum Stage { kFetch = 0, kNextTable = 1 };
  double table = 0;
  int stage = kFetch;
  int loadhttp = -1;  // request id

  void on_create() override;
  void on_alarm(int n) override;
  void on_http(const eng::HttpAnswer& a) override;
  void dump_fields(nlohmann::json& out) const override;
};

// Sends the pending results, best first, while the leaderboard is available; a new fetch follows its removal.
class online_hs : public Obj {
  ENG_KIND(online_hs, Obj)
 public:
  int upload_hs = -1;  // request id of the awaited answer, -1 for none
  double waiting_for_reply = 0;

  void on_create() override;
  void on_alarm(int n) override;
  void on_http(const eng::HttpAnswer& a) override;
  void on_destroy() override;
  void dump_fields(nlohmann::json& out) const override;

 private:
  void send_best();
  int sent_row() const;  // the pending row that was sent, or -1 once it has gone
  // The record in flight, so its answer marks that record even if the table was re-sorted or changed meanwhile.
  std::string sent_name_;
  double sent_score_ = 0, sent_extra_ = 0, sent_table_ = -1;
};

// 1 when the score beats the lowest of the 100 rows of the global table (only while the leaderboard is available).
double check_if_ghighscore(eng::World& w);
double check_if_ghighscore(eng::World& w, double score);
double check_if_ghighscore(eng::World& w, double score, double table);
// Queues the last game's result in the pending table and makes sure an uploader runs.
void upload_highscore(eng::World& w);
// Fetches the three global tables again.
void get_global_hs(eng::World& w);
// Fills global table `table` from a fetch answer; separator "|" for the service's answers.
void parse_global_highscores(eng::World& w, std::string_view text, std::string_view separator, double table);
// The same into any grid whose records have `elements` fields; records past its last row are ignored.
void parse_global_highscores(eng::Grid& grid, std::string_view text, std::string_view separator, int elements);

// The name as it travels: every "|" and control character becomes "/" (the service refuses them).
std::string pending_name(std::string_view name);
// The upload form body for one record, its check value made with `key`; a recorded game (its upload field) goes
// last and is covered by the check value.
std::string upload_body(const std::string& key, const std::string& name, double score, double extra, double table,
                        const std::string& replay_field = {});
// The service's base address: the --leaderboard-url option, else in a browser the page's origin, else the build's
// setting; "" when none.
std::string leaderboard_base(eng::World& w);
// Whether the game has an address for the online tables (built in or given with --leaderboard-url).
bool online_tables_on(eng::World& w);
void save_pending(eng::World& w);

}  // namespace tx
