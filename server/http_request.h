// One framed HTTP/1.1 request read into its parts, without copying what needs no decoding.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tollix_server {

struct HttpRequest {
  std::string_view method;
  std::string_view target;  // as sent: path and query
  std::string_view version;
  std::string path;         // percent-decoded, without the query
  std::vector<std::pair<std::string_view, std::string_view>> headers;
  std::vector<std::pair<std::string, std::string>> params;  // the query's, decoded
  std::string_view body;
  bool keep_alive = true;  // what the client asked for

  // The first header of that name (names compare without case), or "".
  std::string_view header(std::string_view name) const;
  bool has(std::string_view name) const;
  // Every header of that name joined by ",", as a list header may be split.
  std::string joined(std::string_view name) const;
  // The first query parameter of that name, or "".
  std::string param(std::string_view name) const;
};

// Reads bytes the front has framed (so the lines are plain and the header
// names tokens); false when the request line or a header cannot be read.
// The views point into `bytes`.
bool parse_request(std::string_view bytes, HttpRequest& out);

}  // namespace tollix_server
