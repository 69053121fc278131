// One framed HTTP/1.1 request read into its parts, without copying what needs no decoding.
#include "http_request.h"

#include <strings.h>

#include "form.h"

namespace tollix_server {

namespace {

// Sizes are compared first because strncasecmp looks at only the given length: without that,
// "Host" would match "Hostname".
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A path keeps "+" as it is; only a query turns it into a space.
bool decode_path(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    // Both digits must follow the percent sign: "%4" at the end gives 0 + 2 >= 2 and is refused,
    // while "%41" gives 2 >= 3 and goes on.
    if (i + 2 >= in.size()) return false;
    std::string byte;
    if (!percent_decode(in.substr(i, 3), byte)) return false;
    out += byte;
    // With the loop's own step this passes the whole escape, and decoded output is not scanned
    // again: "%2541" ends as "%41".
    i += 2;
  }
  return true;
}

}  // namespace

// The first match wins. An absent header and an empty one both give an empty view; has() tells
// them apart.
std::string_view HttpRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (same_name(k, name)) return v;
  }
  return {};
}

bool HttpRequest::has(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (same_name(k, name)) return true;
  }
  return false;
}

std::string HttpRequest::joined(std::string_view name) const {
  std::string out;
  bool first = true;
  for (const auto& [k, v] : headers) {
    if (!same_name(k, name)) continue;
    // A flag rather than a test for empty output, so an empty first value keeps its place: "" and
    // "b" give ",b".
    if (!first) out += ',';
    out += v;
    first = false;
  }
  return out;
}

// Unlike header names, parameter names must match in case; the first of several wins.
std::string HttpRequest::param(std::string_view name) const {
  for (const auto& [k, v] : params) {
    if (k == name) return v;
  }
  return {};
}

// On false, `out` may be partly filled, so its fields mean something only after true.
bool parse_request(std::string_view bytes, HttpRequest& out) {
  const size_t head_end = bytes.find("\r\n\r\n");
  if (head_end == std::string_view::npos) return false;
  out.body = bytes.substr(head_end + 4);
  // Keeps the last line's CRLF, so both searches for a line end below succeed and a head without
  // fields leaves nothing for the loop.
  std::string_view head = bytes.substr(0, head_end + 2);
  const size_t line_end = head.find("\r\n");
  const std::string_view line = head.substr(0, line_end);
  head.remove_prefix(line_end + 2);

  const size_t a = line.find(' ');
  const size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
  // Exactly two spaces, with a non-empty method and target between them.
  if (a == 0 || b == std::string_view::npos || b == a + 1 || line.find(' ', b + 1) != std::string_view::npos) {
    return false;
  }
  out.method = line.substr(0, a);
  out.target = line.substr(a + 1, b - a - 1);
  out.version = line.substr(b + 1);
  if (out.version != "HTTP/1.1" && out.version != "HTTP/1.0") return false;
  for (char c : out.method) {
    if (c < 'A' || c > 'Z') return false;
  }

  out.headers.clear();
  while (!head.empty()) {
    const size_t end = head.find("\r\n");
    const std::string_view field = head.substr(0, end);
    head.remove_prefix(end + 2);
    const size_t colon = field.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    // Only the first colon splits, so "Host: a:80" keeps "a:80" as its value.
    out.headers.emplace_back(field.substr(0, colon), trim(field.substr(colon + 1)));
  }

  // Split before decoding, so an escaped "?" (%3F) stays in the path. Without a query, npos takes
  // the whole target.
  const size_t query = out.target.find('?');
  if (!decode_path(out.target.substr(0, query), out.path)) return false;
  out.params.clear();
  if (query != std::string_view::npos) {
    std::vector<FormField> fields;
    // A query that cannot be decoded is read as having no parameters, as a
    // route then refuses what it lacks.
    if (parse_form(out.target.substr(query + 1), fields)) {
      for (FormField& f : fields) out.params.emplace_back(std::move(f.name), std::move(f.value));
    }
  }

  const std::string_view connection = out.header("Connection");
  if (out.version == "HTTP/1.0") {
    out.keep_alive = !connection.empty() && strncasecmp(connection.data(), "keep-alive", connection.size()) == 0;
  } else {
    // HTTP/1.1 connections persist by default, so a missing header means keep-alive.
    out.keep_alive = !(connection.size() == 5 && strncasecmp(connection.data(), "close", 5) == 0);
  }
  return true;
}

}  // namespace tollix_server
