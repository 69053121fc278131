// Helpers shared by the two halves of the HTTP front; not for other code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "raw_request.h"

namespace tollix_server::front_detail {

// Input kept per connection before framing; a pipelining client waits in the
// kernel's buffer beyond that.
inline constexpr size_t kMaxBuffered = 64 * 1024;
inline constexpr int kDrainMs = 2000;
inline constexpr int kSweepMs = 100;

int64_t steady_ms();

// Answers the front gives itself; the body holds no "0", so no client reads
// one as an accepted upload.
std::string canned(int status, std::string_view body);

using ::tollix_server::RequestWords;
using ::tollix_server::request_words;

// Wakes the loop waiting on the eventfd `fd`.
void wake(int fd);

}  // namespace tollix_server::front_detail
