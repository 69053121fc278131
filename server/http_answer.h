// What a route answers, and that answer written as HTTP/1.1 bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http_request.h"

namespace tollix_server {

struct Answer {
  int status = 200;
  std::string body;
  // A ready-made body kept by a cache, sent without a copy of its own.
  std::shared_ptr<const std::string> shared_body;
  std::string_view content_type = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string_view, std::string>> headers;  // beyond the type, length and connection

  void set(std::string text, std::string_view type = "text/plain; charset=utf-8") {
    body = std::move(text);
    content_type = type;
  }
  void set(std::shared_ptr<const std::string> text, std::string_view type) {
    shared_body = std::move(text);
    content_type = type;
  }
  std::string_view content() const { return shared_body ? std::string_view(*shared_body) : std::string_view(body); }
  void header(std::string_view name, std::string value) { headers.emplace_back(name, std::move(value)); }
};

struct AnswerFraming {
  bool close = false;  // the connection closes after this answer
  int keep_alive_seconds = 5;
  size_t keep_alive_max = 100000;
  bool head = false;   // a HEAD request: headers only
  bool gzip = false;   // the client accepts gzip

  // What the request asks of its answer's framing.
  static AnswerFraming of(const HttpRequest& request, bool close, int keep_alive_seconds, size_t keep_alive_max);
};

// Appends the answer to `out`; pages and styles gzipped when the client accepts it.
void write_answer(const Answer& answer, const AnswerFraming& framing, std::string& out);

const char* status_text(int status);

}  // namespace tollix_server
