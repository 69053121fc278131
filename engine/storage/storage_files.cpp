// Storage area files: atomic writes, syncs held over the first frame, capped reads, exists, delete and rename.
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "engine/core/log.h"
#include "engine/storage/storage.h"

namespace eng {

namespace {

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

bool sync_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::atomic<unsigned long long> g_changes{0};

// Writes made while syncs are held wait whole in their temporary files: renamed over the old file before the data
// is on the disk, a power cut could leave an empty file in its place on some file systems. The release syncs
// each, then renames it; until then the reads below take the waiting file for the one it replaces.
struct Deferred {
  std::mutex mutex;
  int holds = 0;
  unsigned long long serial = 0;               // makes each waiting file's name its own
  std::map<std::string, std::string> waiting;  // path -> the temporary file holding its new content
};

// Never destroyed: the exit handler below still needs it after the statics are gone.
Deferred& deferred() {
  static Deferred* d = new Deferred;
  return *d;
}

// The file a read of `path` should open: the one waiting to replace it, if any.
std::string readable_path(const std::string& path) {
  Deferred& d = deferred();
  std::lock_guard<std::mutex> lock(d.mutex);
  const auto it = d.waiting.find(path);
  return it == d.waiting.end() ? path : it->second;
}

// Takes `path`'s waiting file out of the list; "" when none.
std::string take_waiting(Deferred& d, const std::string& path) {
  const auto it = d.waiting.find(path);
  if (it == d.waiting.end()) return {};
  std::string tmp = std::move(it->second);
  d.waiting.erase(it);
  return tmp;
}

// Puts every waiting file in place, each synced before its rename; then the folders, so the renames last too.
void put_waiting_in_place(std::map<std::string, std::string> waiting) {
  std::set<std::string> folders;
  for (const auto& [path, tmp] : waiting) {
    if (sync_file(tmp) && ::rename(tmp.c_str(), path.c_str()) == 0) {
      folders.insert(folder_of(path));
      ++g_changes;
    } else {
      // Unreported, as a failed sync was before: the old file stays.
      ::unlink(tmp.c_str());
    }
  }
  for (const std::string& dir : folders) sync_folder(dir);
}

// A program that ends while syncs are still held (exit() in the first frame) still keeps what it wrote.
void put_waiting_in_place_at_exit() {
  Deferred& d = deferred();
  std::map<std::string, std::string> waiting;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    waiting.swap(d.waiting);
  }
  put_waiting_in_place(std::move(waiting));
}

}  // namespace

static thread_local int scratch_holds = 0;

ScratchWrites::ScratchWrites() { ++scratch_holds; }
ScratchWrites::~ScratchWrites() { --scratch_holds; }

DeferredSyncs::DeferredSyncs() {
  static const bool at_exit = std::atexit(put_waiting_in_place_at_exit) == 0;
  (void)at_exit;
  std::lock_guard<std::mutex> lock(deferred().mutex);
  ++deferred().holds;
}

void DeferredSyncs::release() {
  if (!held_) return;
  held_ = false;
  std::map<std::string, std::string> waiting;
  {
    Deferred& d = deferred();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (--d.holds > 0) return;
    waiting.swap(d.waiting);
  }
  put_waiting_in_place(std::move(waiting));
}

bool atomic_write(const std::string& path, const std::string& data, Log* log) {
  size_t slash = path.rfind('/');
  std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = path.substr(prefix.size());
  std::string tmp = prefix + "." + name + ".tmp." + std::to_string(::getpid());
  const bool scratch = scratch_holds > 0;
  bool held = false;
  if (!scratch) {
    Deferred& d = deferred();
    std::lock_guard<std::mutex> lock(d.mutex);
    held = d.holds > 0;
    // A waiting file must outlive a later write to the same path that fails half way.
    if (held) tmp += "." + std::to_string(++d.serial);
  }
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
  // Scratch files are written in place: nothing of them outlives the process, so no crash can catch one half
  // written, and a replayed game's start rewrites its settings file for every key it sets up. A failed write
  // takes the file away.
  if (scratch) tmp = path;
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
  if (!scratch && !held && ::fsync(fd) != 0) return fail("syncing");
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail("closing");
  if (held) {
    Deferred& d = deferred();
    std::unique_lock<std::mutex> lock(d.mutex);
    if (d.holds > 0) {
      const std::string older = take_waiting(d, path);
      d.waiting[path] = tmp;
      lock.unlock();
      if (!older.empty()) ::unlink(older.c_str());
      ++g_changes;
      return true;
    }
    // Released meanwhile: this write goes in place now, synced first like any other.
    lock.unlock();
    if (!sync_file(tmp)) return fail("syncing");
  }
  if (!scratch && ::rename(tmp.c_str(), path.c_str()) != 0) return fail("replacing the old file");
  if (!scratch) sync_folder(folder_of(path));
  ++g_changes;
  return true;
}

unsigned long long storage_changes() { return g_changes.load(); }

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(readable_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool file_delete(const std::string& path) {
  std::string tmp;
  {
    Deferred& d = deferred();
    std::lock_guard<std::mutex> lock(d.mutex);
    tmp = take_waiting(d, path);
  }
  const bool waited = !tmp.empty() && ::unlink(tmp.c_str()) == 0;
  const bool deleted = ::unlink(path.c_str()) == 0;
  if (!deleted && !waited) return false;
  ++g_changes;
  return true;
}

bool file_rename(const std::string& from, const std::string& to) {
  Deferred& d = deferred();
  std::lock_guard<std::mutex> lock(d.mutex);
  const std::string from_waiting = take_waiting(d, from);
  const bool moved = std::rename(from.c_str(), to.c_str()) == 0;
  if (!moved && from_waiting.empty()) return false;
  // The rename replaces whatever was waiting for `to`; what waited for `from` now waits for `to`.
  const std::string to_waiting = take_waiting(d, to);
  if (!to_waiting.empty()) ::unlink(to_waiting.c_str());
  if (!from_waiting.empty()) d.waiting[to] = from_waiting;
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
  const std::string source = readable_path(path);
  int fd = open_regular(source, O_RDONLY);
  // The waiting file may have been put in place since it was looked up.
  if (fd < 0 && source != path) fd = open_regular(path, O_RDONLY);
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

}  // namespace eng
