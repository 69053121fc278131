// One rule for Range on every GET answer: a single part or the whole, never a multipart body.
//
// A client that asks for many ranges (or the same range many times) would make
// a multipart answer larger than the file itself; answering such a request
// whole keeps what one connection can cost at the size of the answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tollix_server {

struct RangeChoice {
  enum Kind { whole, part, unsatisfiable };
  Kind kind = whole;
  uint64_t first = 0;   // part: the first byte sent
  uint64_t length = 0;  // part: how many bytes
};

// `header`: every Range header of the request joined with ","; empty for none.
// One satisfiable range gives that part; several ranges (overlapping or not),
// another unit or an unreadable header give the whole answer; ranges that all
// start past the end give 416.
RangeChoice choose_range(std::string_view header, uint64_t size);

// "bytes 0-99/1234" for a part, "bytes */1234" for 416.
std::string content_range(const RangeChoice& choice, uint64_t size);

// The Range and If-Range headers of one request, taken out of its bytes so the
// HTTP library never sees them (it would answer several ranges with a
// multipart body built in memory).
struct RangeHeaders {
  std::string range;    // joined with ","
  bool if_range = false;
  bool any() const { return !range.empty() || if_range; }
};

// Fills `out` and `stripped` (the request without those lines) and returns true
// when the request had any; otherwise leaves both alone and returns false.
bool take_range_headers(std::string_view request, std::string& stripped, RangeHeaders& out);

}  // namespace tollix_server
