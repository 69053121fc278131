// The service's idea of now: the system clock, or under --test-clock the number of seconds a file holds.
#include "service_clock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace tollix_server {

namespace {

std::string g_clock_file;

}  // namespace

void set_test_clock_file(const std::string& path) { g_clock_file = path; }

int64_t service_now() {
  if (!g_clock_file.empty()) {
    // Non-blocking and bounded: a FIFO or a huge file named by mistake cannot stall a request.
    const int fd = open(g_clock_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      char buf[32];
      const ssize_t n = read(fd, buf, sizeof buf - 1);
      close(fd);
      if (n > 0) {
        buf[n] = '\0';
        char* end = nullptr;
        const long long v = std::strtoll(buf, &end, 10);
        if (end != buf) return v;
      }
    }
  }
  return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace tollix_server
