// Keyed check value of an uploaded result (HMAC-SHA-256 via OpenSSL).
#include "check_value.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

std::string tollix_check_text(int table, std::string_view name, long long score, long long extra) {
  std::string text = std::to_string(table) + ":" + std::to_string(score) + ":" + std::to_string(extra) + ":";
  text.append(name);
  return text;
}

int64_t tollix_check_value(const std::string& key, int table, std::string_view name, long long score,
                           long long extra) {
  const std::string text = tollix_check_text(table, name, score, extra);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &digest_len);
  const uint32_t head = (uint32_t{digest[0]} << 24) | (uint32_t{digest[1]} << 16) |
                        (uint32_t{digest[2]} << 8) | uint32_t{digest[3]};
  return static_cast<int64_t>(head & 0x7fffffffu);
}
