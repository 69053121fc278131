// One rule for Range on every GET answer: a single part or the whole, never a multipart body.
#include "byte_range.h"

#include <charconv>
#include <vector>

namespace tollix_server {

namespace {

// Takes Range headers out of a raw request and turns their joined text into one decision.
// take_range_headers copies the request without those lines and hands over the joined value,
// choose_range weighs that against the body size, and content_range words the outcome for the
// reply. Parsing works on views into the caller's text, which must stay alive and unchanged
// meanwhile.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The end check refuses trailing text such as "12x"; from_chars itself refuses signs, leading
// blanks and values beyond 64 bits.
bool number(std::string_view s, uint64_t& v) {
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

// Only a is folded, so b must already be lower case.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

RangeChoice choose_range(std::string_view header, uint64_t size) {
  RangeChoice whole;
  header = trim(header);
  const size_t eq = header.find('=');
  if (eq == std::string_view::npos || !iequals(trim(header.substr(0, eq)), "bytes")) return whole;
  std::string_view rest = header.substr(eq + 1);
  size_t specs = 0;
  bool satisfiable = false;
  // Overwritten by each satisfiable element, but returned only when the list held a single one.
  RangeChoice first_part;
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view spec = trim(rest.substr(0, comma));
    // Empty list elements are allowed by the list syntax and mean nothing.
    if (!spec.empty()) {
      ++specs;
      const size_t dash = spec.find('-');
      if (dash == std::string_view::npos) return whole;
      const std::string_view a = trim(spec.substr(0, dash));
      const std::string_view b = trim(spec.substr(dash + 1));
      uint64_t from = 0, to = 0;
      if (a.empty()) {
        // A suffix: the last `to` bytes.
        if (!number(b, to)) return whole;
        if (to > 0 && size > 0) {
          satisfiable = true;
          // For "-500" on 200 bytes n is 200 and the part starts at 0.
          const uint64_t n = std::min(to, size);
          first_part = {RangeChoice::part, size - n, n};
        }
      } else {
        if (!number(a, from)) return whole;
        if (!b.empty()) {
          if (!number(b, to) || to < from) return whole;
        } else {
          to = UINT64_MAX;
        }
        if (from < size) {
          satisfiable = true;
          // With size 1000, "900-" has its open end cut to 999, giving 100 bytes. from < size
          // means size is at least 1, so size - 1 cannot wrap.
          first_part = {RangeChoice::part, from, std::min(to, size - 1) - from + 1};
        }
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (specs == 0) return whole;
  // Tested before the count, so a list whose ranges all miss is unsatisfiable, not whole.
  if (!satisfiable) return {RangeChoice::unsatisfiable, 0, 0};
  if (specs > 1) return whole;
  return first_part;
}

std::string content_range(const RangeChoice& choice, uint64_t size) {
  if (choice.kind == RangeChoice::part) {
    // The last position is inclusive, so length must be at least 1, as in parts from choose_range.
    return "bytes " + std::to_string(choice.first) + "-" + std::to_string(choice.first + choice.length - 1) + "/" +
           std::to_string(size);
  }
  return "bytes */" + std::to_string(size);
}

bool take_range_headers(std::string_view request, std::string& stripped, RangeHeaders& out) {
  const size_t head_end = request.find("\r\n\r\n");
  if (head_end == std::string_view::npos) return false;
  size_t line = request.find("\r\n") + 2;
  std::vector<std::pair<size_t, size_t>> cut;  // [start, end) of each line taken out
  RangeHeaders found;
  // The last header's line end is the first half of the marker at head_end, so this bound takes in
  // that header and stops before the body.
  while (line < head_end + 2) {
    const size_t end = request.find("\r\n", line);
    const std::string_view text = request.substr(line, end - line);
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
      const std::string_view name = text.substr(0, colon);
      if (iequals(name, "range")) {
        // Two headers become "bytes=0-1,bytes=2-3"; "bytes=2" is no number, so choose_range then
        // answers whole.
        if (!found.range.empty()) found.range += ',';
        found.range += trim(text.substr(colon + 1));
        // An empty Range header still counts as one, so it is taken out too.
        if (found.range.empty()) found.range = " ";
        cut.emplace_back(line, end + 2);
      } else if (iequals(name, "if-range")) {
        found.if_range = true;
        cut.emplace_back(line, end + 2);
      }
    }
    line = end + 2;
  }
  if (cut.empty()) return false;
  // request must not view stripped's own storage, which is emptied here.
  stripped.clear();
  stripped.reserve(request.size());
  size_t from = 0;
  // The cuts are in request order and never overlap, so copying the gaps between them keeps
  // everything else.
  for (const auto& [a, b] : cut) {
    stripped.append(request.substr(from, a - from));
    from = b;
  }
  stripped.append(request.substr(from));
  out = std::move(found);
  return true;
}

}  // namespace tollix_server
