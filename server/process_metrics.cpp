// The running process as every Prometheus client reports it: CPU, memory, descriptors, start time.
#include "process_metrics.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace tollix_server {

namespace {

double boot_time_seconds() {
  std::ifstream in("/proc/stat");
  std::string key;
  double value = 0;
  while (in >> key) {
    if (key == "btime" && in >> value) return value;
    in.ignore(1 << 20, '\n');
  }
  return 0;
}

// Field 22 of /proc/self/stat, in clock ticks after boot. The command name
// (field 2) may hold spaces and parentheses, so counting starts after its
// last ")".
double start_ticks() {
  std::ifstream in("/proc/self/stat");
  std::stringstream text;
  text << in.rdbuf();
  const std::string stat = text.str();
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) return std::strtod(field.c_str(), nullptr);
  }
  return 0;
}

double count_open_fds() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  double n = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++n;
  }
  closedir(dir);
  return n - 1;  // the listing's own descriptor
}

}  // namespace

ProcessFigures read_process_figures() {
  ProcessFigures f;
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) {
    f.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    unsigned long long size = 0;
    unsigned long long resident = 0;
    if (std::fscanf(statm, "%llu %llu", &size, &resident) == 2) {
      f.resident_bytes = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
    }
    std::fclose(statm);
  }
  f.open_fds = count_open_fds();
  // Fixed for the process's life: read once.
  static const double start = [] {
    const double boot = boot_time_seconds();
    const long ticks = sysconf(_SC_CLK_TCK);
    return boot > 0 && ticks > 0 ? boot + start_ticks() / static_cast<double>(ticks) : 0.0;
  }();
  f.start_time_seconds = start;
  return f;
}

}  // namespace tollix_server
