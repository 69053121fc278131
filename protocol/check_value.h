// Upload check value shared by the game and the leaderboard service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Development key; real deployments set their own in both programs.
#define TOLLIX_DEFAULT_CHECK_KEY "tollix-dev-check-key"

// The text the check value is taken over: "<table>:<score>:<extra>:<name>",
// the name last and exactly as sent, so a colon inside it cannot shift the
// fields before it.
std::string tollix_check_text(int table, std::string_view name, long long score, long long extra);

// HMAC-SHA-256 under `key` of that text, its first four bytes read big-endian
// with the top bit cleared, so the value is a whole number in 0 .. 2^31-1 that
// both sides print and compare as plain decimal text. Covering the table and
// the name as well as the numbers keeps a captured upload from being stored
// again under another name or in another table.
//
// An upload that carries a recorded game (its field as sent: base64url, which
// holds no colon) puts "<replay>:" in front of the text, so the check value
// covers the game too; without one the text is as above.
int64_t tollix_check_value(const std::string& key, int table, std::string_view name, long long score,
                           long long extra, std::string_view replay = {});

// The daily deal's table: an upload to it ("tb=3") also names the deal it
// played ("deal=YYYYMMDD", see utc_day.h), and its check value covers the
// deal too, "3:<deal>:<score>:<extra>:<name>", so a captured result cannot be
// stored again under another day's deal.
inline constexpr int kTollixDailyTable = 3;
std::string tollix_daily_check_text(long long deal, std::string_view name, long long score, long long extra);
int64_t tollix_daily_check_value(const std::string& key, long long deal, std::string_view name, long long score,
                                 long long extra, std::string_view replay = {});
