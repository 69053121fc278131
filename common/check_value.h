// Upload check value shared by the game and the leaderboard service.
#pragma once

#include <cstdint>
#include <string>

// Development key; real deployments set their own in both programs.
#define TOLLIX_DEFAULT_CHECK_KEY "tollix-dev-check-key"

// HMAC-SHA-256 under `key` of the text "<score>:<extra>", its first four bytes
// read big-endian with the top bit cleared, so the value is a whole number in
// 0 .. 2^31-1 that both sides print and compare as plain decimal text.
int64_t tollix_check_value(const std::string& key, long long score, long long extra);
