// Keyed check value of an uploaded result (HMAC-SHA-256 through nettle: a few of its files build for the browser
// in seconds, where OpenSSL's libcrypto is hundreds).
#include "check_value.h"

#include <nettle/hmac.h>

// Joins a result's fields into one text, takes its HMAC-SHA-256 under the key and cuts the digest
// down to a 31-bit number. Plain and daily results differ only in that text; both go through
// keyed_value(), which puts the replay in front when there is one. Game and service must build the
// same bytes, so a change of field order or separator has to reach both.
std::string tollix_check_text(int table, std::string_view name, long long score, long long extra) {
  std::string text = std::to_string(table) + ":" + std::to_string(score) + ":" + std::to_string(extra) + ":";
  text.append(name);
  return text;
}

namespace {

int64_t keyed_value(const std::string& key, std::string_view replay, std::string text) {
  if (!replay.empty()) text = std::string(replay) + ":" + text;
  hmac_sha256_ctx ctx;
  hmac_sha256_set_key(&ctx, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
  hmac_sha256_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  uint8_t digest[SHA256_DIGEST_SIZE];
  hmac_sha256_digest(&ctx, sizeof digest, digest);
  // Each byte is made unsigned 32-bit before its shift, since 0x80 or more moved up by 24 would
  // not fit a signed int. Digest bytes ff 00 00 01 give 0x7f000001, which is 2130706433.
  const uint32_t head = (uint32_t{digest[0]} << 24) | (uint32_t{digest[1]} << 16) |
                        (uint32_t{digest[2]} << 8) | uint32_t{digest[3]};
  return static_cast<int64_t>(head & 0x7fffffffu);
}

}  // namespace

int64_t tollix_check_value(const std::string& key, int table, std::string_view name, long long score,
                           long long extra, std::string_view replay) {
  return keyed_value(key, replay, tollix_check_text(table, name, score, extra));
}

std::string tollix_daily_check_text(long long deal, std::string_view name, long long score, long long extra) {
  std::string text = std::to_string(kTollixDailyTable) + ":" + std::to_string(deal) + ":" + std::to_string(score) +
                     ":" + std::to_string(extra) + ":";
  text.append(name);
  return text;
}

int64_t tollix_daily_check_value(const std::string& key, long long deal, std::string_view name, long long score,
                                 long long extra, std::string_view replay) {
  return keyed_value(key, replay, tollix_daily_check_text(deal, name, score, extra));
}
