// What the desktop's and the browser's HTTP clients share: answers made without a transfer, form encoding.
#include "engine/net/http.h"

namespace eng {

HttpAnswer HttpAnswer::failure(int id, int status, std::string text) {
  HttpAnswer a;
  a.id = id;
  a.status = status;
  a.result = std::move(text);
  return a;
}

const char* not_sent_reason(bool offline, const std::string& url) {
  if (offline) return "offline";
  if (url.empty()) return "no address";
  return nullptr;
}

std::string Http::url_encode(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() * 3);
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace eng
