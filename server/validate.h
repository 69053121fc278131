// Rules an uploaded result must pass before it is stored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "form.h"

namespace tollix_server {

inline constexpr int kTableCount = 3;
inline constexpr size_t kMaxNameCodePoints = 20;

// The daily deal's table, beside the three game tables.
inline constexpr int kDailyTable = 3;
// A daily result may arrive this many days after its deal's day: played
// offline and queued until the device is online again.
inline constexpr int kDealDaysLate = 7;

struct UploadLimits {
  long long max_score = 10000000;
  long long max_extra = 100000;
  // A plausibility bound of each table (the daily one last); -1 takes max_score.
  std::array<long long, kTableCount + 1> table_max_score{-1, -1, -1, -1};
  long long max_score_of(int table) const {
    const long long own = table_max_score[static_cast<size_t>(table)];
    return own >= 0 ? own : max_score;
  }
};

struct Upload {
  std::string name;
  long long score = 0;
  long long extra = 0;
  int table = 0;
  long long deal = 0;  // the daily table's deal id, else 0
  // The recorded game, packed, as sent in "rp" (checked by playing it before the upload is stored), and what the
  // store keeps of it to know it again.
  std::string replay;
  uint64_t replay_seed = 0;
  bool verified() const { return !replay.empty(); }
};

enum class NumberParse { ok, not_whole, negative };

// Whole decimal numbers only: digits, or "-" and digits (reported as negative so
// the log says why). Values past 18 digits saturate, which every bound refuses.
NumberParse parse_whole_number(std::string_view text, long long& value);

// Number of code points, or -1 when the bytes are not well-formed UTF-8.
long long utf8_code_points(std::string_view text);

// Empty when the name may be stored, else the reason for the log.
std::string check_name(std::string_view name);

// Checks the form fields "name", "score", "ex", "cs", "tb" of one upload,
// and "deal" of one to the daily table (a deal from `today` back
// kDealDaysLate days). Empty on success (with `out` filled), else the reason
// it was refused.
// The optional "rp" is a recorded game (base64url; the check value covers it).
std::string validate_upload(const std::vector<FormField>& fields, const UploadLimits& limits,
                            const std::string& check_key, Upload& out, int64_t today = -1);

}  // namespace tollix_server
