// The daily deal's results on their way to the service's daily table, kept until it has them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/globals.h"

namespace tx {

struct DailyResult {
  int64_t deal = 0;
  std::string name;
  double score = 0, extra = 0;
};

// The queue, in the settings file's DAILY section, oldest first.
std::vector<DailyResult> pending_daily(eng::World& w);
void save_pending_daily(eng::World& w, const std::vector<DailyResult>& pending);
// Queues one and makes sure an uploader runs.
void queue_daily_upload(eng::World& w, int64_t deal, const std::string& name, double score, double extra);
// The upload's form body ("tb=3&deal=..."), its check value covering the deal and the recorded game (`replay`,
// the upload field; empty for none), which goes last.
std::string daily_upload_body(const std::string& key, const DailyResult& r, const std::string& replay = {});
// The recorded game kept for a queued deal ("daily_replays.json"), or "".
std::string daily_replay(eng::World& w, int64_t deal);

// Sends the queue one result at a time while the device is online; a result the service refuses (its deal too
// old, say) is dropped, anything else is tried again a minute later. Starts again with the program.
class daily_uploader : public Obj {
  ENG_KIND(daily_uploader, Obj)
 public:
  int request = -1;

  void on_create() override;
  void on_alarm(int n) override;
  void on_http(const eng::HttpAnswer& a) override;
  void dump_fields(nlohmann::json& out) const override;

 private:
  DailyResult sent_;
};

}  // namespace tx
