// Reading a settings or key file that must be small, whatever the path turns out to be.
#pragma once

#include <cstddef>
#include <string>

namespace tollix_server {

// The whole of `path` into `text`, or false with `error` saying why. Opened
// without blocking, so a FIFO or a device cannot hold the start; only a
// regular file of at most `max_bytes` is read, and never more than that is
// held in memory, even when the file grows while it is read.
bool read_small_file(const std::string& path, size_t max_bytes, std::string& text, std::string& error);

}  // namespace tollix_server
