// The running process as every Prometheus client reports it: CPU, memory, descriptors, start time.
#pragma once

namespace tollix_server {

struct ProcessFigures {
  double cpu_seconds = 0;         // user and system time so far
  double resident_bytes = 0;
  double open_fds = 0;
  double start_time_seconds = 0;  // since the Unix epoch
};

// Read from the kernel at the moment of the call (a scrape); a figure that
// cannot be read stays 0.
ProcessFigures read_process_figures();

}  // namespace tollix_server
