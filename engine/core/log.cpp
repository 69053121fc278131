// Debug log: lines to standard error and "debug.log", the last ones kept for the state dump.
#include "engine/core/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/storage/storage.h"

namespace eng {

namespace {

// Lines logged before the storage area is known; a program that never opens the log must not grow without end.
constexpr size_t kPendingLines = 1000;

std::string join(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool is_regular(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Failures are ignored on purpose: a full disk or a closed stream must never stop the program.
void write_line(std::FILE* f, std::string_view text) {
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

}  // namespace

RecentLines::RecentLines() {
  for (auto& l : lines_) l.reserve(160);
}

void RecentLines::push(std::string_view text) {
  if (count_ < kCapacity) {
    lines_[(start_ + count_++) % kCapacity].assign(text.data(), text.size());
    return;
  }
  lines_[start_].assign(text.data(), text.size());  // the oldest line's string takes the newest
  start_ = (start_ + 1) % kCapacity;
}

Log::~Log() { close(); }

void Log::open(const std::string& dir) {
  close();
  std::string path = join(dir, "debug.log");
  if (is_regular(path)) std::rename(path.c_str(), join(dir, "debug.old.log").c_str());
  const int fd = open_regular(path, O_WRONLY | O_CREAT | O_TRUNC);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (fd >= 0 && !f) ::close(fd);
  file_ = f;
  for (const auto& l : pending_) write_line(f, l);
  pending_.clear();
  if (!f) line("Could not open the debug log " + path + ": " + std::strerror(errno));
}

void Log::close() {
  if (file_) std::fclose(static_cast<std::FILE*>(file_));
  file_ = nullptr;
}

void Log::line(std::string_view text) {
  if (!quiet_) write_line(stderr, text);
  if (file_) {
    write_line(static_cast<std::FILE*>(file_), text);
  } else {
    if (pending_.size() >= kPendingLines) pending_.pop_front();
    pending_.emplace_back(text);
  }
  recent_.push(text);
}

void Log::set_quiet(bool quiet) { quiet_ = quiet; }

bool Log::contains(std::string_view needle) const {
  for (const auto& l : recent_)
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

}  // namespace eng
