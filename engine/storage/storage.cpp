// Storage area services: atomic file writes, capped reads, number text, and the number map saved as JSON.
#include "engine/storage/storage.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace eng {

namespace {

constexpr size_t kMapMaxBytes = 1u << 20;  // the inventory holds a few flags; anything near this is not ours

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself survive a power cut; a folder that cannot be synced changes nothing for the caller.
void sync_folder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::atomic<unsigned long long> g_changes{0};

// Files atomic_write renamed into place while syncs are deferred, synced at the last release.
struct Deferred {
  std::mutex mutex;
  int holds = 0;
  std::set<std::string> files;
};

Deferred& deferred() {
  static Deferred d;
  return d;
}

// True when the sync of this file is left to the release of the holds.
bool defer_sync(const std::string& path) {
  Deferred& d = deferred();
  std::lock_guard<std::mutex> lock(d.mutex);
  if (d.holds == 0) return false;
  d.files.insert(path);
  return true;
}

void sync_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

static thread_local int scratch_holds = 0;

ScratchWrites::ScratchWrites() { ++scratch_holds; }
ScratchWrites::~ScratchWrites() { --scratch_holds; }

DeferredSyncs::DeferredSyncs() {
  std::lock_guard<std::mutex> lock(deferred().mutex);
  ++deferred().holds;
}

void DeferredSyncs::release() {
  if (!held_) return;
  held_ = false;
  std::set<std::string> files;
  {
    Deferred& d = deferred();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (--d.holds > 0) return;
    files.swap(d.files);
  }
  std::set<std::string> folders;
  for (const std::string& f : files) {
    sync_file(f);
    folders.insert(folder_of(f));
  }
  for (const std::string& dir : folders) sync_folder(dir);
}

bool atomic_write(const std::string& path, const std::string& data, Log* log) {
  size_t slash = path.rfind('/');
  std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = path.substr(prefix.size());
  std::string tmp = prefix + "." + name + ".tmp." + std::to_string(::getpid());
  int fd = -1;
  auto fail = [&](const char* step) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    if (log) log->line("Could not write " + path + ": " + step + " failed (" + std::strerror(err) + ")");
    return false;
  };
  if (name.empty()) {
    errno = EISDIR;
    return fail("naming the file");
  }
  fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return fail("creating the temporary file");
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return fail("writing");
    }
    done += static_cast<size_t>(n);
  }
  const bool scratch = scratch_holds > 0;
  const bool later = scratch || defer_sync(path);
  if (!later && ::fsync(fd) != 0) return fail("syncing");
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail("closing");
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("replacing the old file");
  if (!later) sync_folder(folder_of(path));
  ++g_changes;
  return true;
}

unsigned long long storage_changes() { return g_changes.load(); }

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool file_delete(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return false;
  ++g_changes;
  return true;
}

bool file_rename(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return false;
  ++g_changes;
  return true;
}

int open_regular(const std::string& path, int flags, unsigned mode) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode));
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  // ENXIO: a pipe with no reader, opened for writing.
  if (fd >= 0 || errno == ENXIO) std::fprintf(stderr, "%s is not a regular file; not using it.\n", path.c_str());
  if (fd >= 0) ::close(fd);
  return -1;
}

bool read_file(const std::string& path, std::string& out, size_t max_bytes) {
  out.clear();
  int fd = open_regular(path, O_RDONLY);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || static_cast<unsigned long long>(st.st_size) > max_bytes) {
    ::close(fd);
    return false;
  }
  out.resize(static_cast<size_t>(st.st_size));
  const size_t room = max_bytes == SIZE_MAX ? max_bytes : max_bytes + 1;
  size_t got = 0;
  for (;;) {
    // One byte of room past the expected end shows a file that grew beyond the cap while being read.
    if (got == out.size()) out.resize(std::min(room, std::max<size_t>(out.size() * 2, 4096)));
    if (got == out.size()) break;
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got > max_bytes) {
    out.clear();
    return false;
  }
  out.resize(got);
  return true;
}

bool map_save(const std::string& path, const NumberMap& m, Log* log) {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [key, value] : m) {
    double v = std::isfinite(value) ? value : 0;
    if (v == std::trunc(v) && std::fabs(v) < 9e15)
      j[key] = static_cast<long long>(v);  // flags and versions stay "1", not "1.0"
    else
      j[key] = v;
  }
  return atomic_write(path, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", log);
}

bool map_load(const std::string& path, NumberMap& m) {
  m.clear();
  std::string text;
  if (!read_file(path, text, kMapMaxBytes)) return false;
  return map_parse(text, m);
}

bool map_parse(const std::string& text, NumberMap& m) {
  m.clear();
  if (text.size() > kMapMaxBytes) return false;
  try {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    NumberMap loaded;
    // A value that is not a number means the file is not one we wrote: the whole map is refused, not patched.
    for (const auto& [key, value] : j.items()) {
      if (!value.is_number()) return false;
      double v = value.get<double>();
      if (!std::isfinite(v)) return false;
      loaded[key] = v;
    }
    m = std::move(loaded);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace eng
