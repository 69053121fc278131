// The service's idea of now: the system clock, or under --test-clock the number of seconds a file holds.
#pragma once

#include <cstdint>
#include <string>

namespace tollix_server {

// Unix seconds.
int64_t service_now();

// From then on service_now() reads `path` at every call (a test steps the
// service through days by rewriting it); an unreadable file falls back to
// the system clock. Set once, before other threads start.
void set_test_clock_file(const std::string& path);

}  // namespace tollix_server
