// Storage area services: INI files written atomically, a map of numbers saved as JSON, file exists and delete.
#pragma once
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class Log;

// Writes data to path through a temporary file in the same folder, flushed, fsynced and renamed over the old one.
// False (and nothing changed at path) when any step fails.
bool atomic_write(const std::string& path, const std::string& data, Log* log = nullptr);

// While one of these is held, atomic_write leaves each file whole in its temporary file, and the last release()
// syncs it, renames it into place and syncs its folder: the first frame of a run need not wait for a disk, and no
// file is renamed over the old one before its data is on the disk. Meanwhile read_file, file_exists, file_delete
// and file_rename see the waiting file in the place of the old one. A program ended by a signal before the release
// keeps the old files; a failure the disk would only report on syncing then goes unreported.
class DeferredSyncs {
 public:
  DeferredSyncs();
  ~DeferredSyncs() { release(); }
  DeferredSyncs(const DeferredSyncs&) = delete;
  DeferredSyncs& operator=(const DeferredSyncs&) = delete;
  void release();

 private:
  bool held_ = true;
};
// Counts the files written, deleted and renamed through these calls: a browser keeps its storage folder in the
// page's own database and saves it again when this moved.
unsigned long long storage_changes();

// While one of these is held on a thread, atomic_write on that thread syncs nothing and writes in place: for scratch
// files that need not outlive the process (a replayed game's settings), where each sync would cost more than the
// game.
class ScratchWrites {
 public:
  ScratchWrites();
  ~ScratchWrites();
  ScratchWrites(const ScratchWrites&) = delete;
  ScratchWrites& operator=(const ScratchWrites&) = delete;
};

bool file_exists(const std::string& path);
// Opens path with `flags` (O_CLOEXEC added) without blocking, since a pipe or device left in the place of a
// file would hang open() for ever, and keeps it only when it is a regular file. Otherwise -1, with a line on
// standard error when something other than a file is in the way.
int open_regular(const std::string& path, int flags, unsigned mode = 0644);
bool file_delete(const std::string& path);
// Renames within one folder; false (errno set) when it fails.
bool file_rename(const std::string& from, const std::string& to);
// Reads a whole file up to max_bytes; false when missing, not a regular file or larger.
bool read_file(const std::string& path, std::string& out, size_t max_bytes = 16u << 20);

// An INI file opened, read or written key by key, and committed on close (only when something changed).
// A file that is missing, a folder, unreadable, binary garbage or too large reads as empty.
// Keys and values are trimmed of blanks; a line break inside a written text becomes a blank, so a value can never
// add lines of its own. Within a section the first of two equal keys counts.
class IniFile {
 public:
  // Always leaves the file open for use; false (with a debug line) when a file is there but cannot be read.
  bool open(const std::string& path, Log* log = nullptr);
  // Commits changes atomically. False when the write failed (the values stay in memory only).
  bool close();
  bool is_open() const { return open_; }

  std::string read_string(const std::string& section, const std::string& key, const std::string& fallback) const;
  // A value that is not a number reads as 0; a missing key gives the fallback.
  double read_real(const std::string& section, const std::string& key, double fallback) const;
  void write_string(const std::string& section, const std::string& key, const std::string& value);
  void write_real(const std::string& section, const std::string& key, double value);
  bool has_key(const std::string& section, const std::string& key) const;

  // Parsing and writing the text form, for tests and fuzzing.
  void parse(const std::string& text);
  std::string serialise() const;

 private:
  struct Entry {
    std::string key, value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> index;  // key -> entry, so a large file parses in linear time
  };
  std::vector<Section> sections_;
  std::unordered_map<std::string, size_t> section_index_;
  size_t entry_count_ = 0;
  std::string path_;
  Log* log_ = nullptr;
  bool open_ = false;
  bool dirty_ = false;
  const Entry* find(const std::string& section, const std::string& key) const;
  Section& section_named(const std::string& name);
  void set(Section& sec, std::string key, std::string value);
};

// Number text as the INI service writes it: whole numbers without decimals, others with up to 17 significant digits.
std::string number_text(double v);
// Leading number of a text, as the INI service and outside input read it: not a number gives 0.
double parse_number(const std::string& s);

// The inventory store: a map of text keys to numbers saved as a JSON object.
using NumberMap = std::map<std::string, double>;
bool map_save(const std::string& path, const NumberMap& m, Log* log = nullptr);
// False when the file is missing, larger than 1 MiB, or not a JSON object whose every value is a finite number
// (m is left empty then).
bool map_load(const std::string& path, NumberMap& m);
// The same from a text already read.
bool map_parse(const std::string& text, NumberMap& m);

}  // namespace eng
