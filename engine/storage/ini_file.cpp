// The INI file service: a tolerant reader of sections and key=value lines, and its writer.
#include <sys/stat.h>

#include <string_view>

#include "engine/core/log.h"
#include "engine/storage/storage.h"

namespace eng {

namespace {

// The settings file holds a few dozen keys and short tables; a file far beyond these is damaged, not ours.
constexpr size_t kIniMaxBytes = 1u << 20;
constexpr size_t kIniMaxEntries = 20000;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A line break written into a value would turn the rest of it into lines (keys, sections) of their own.
std::string one_line(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

}  // namespace

bool IniFile::open(const std::string& path, Log* log) {
  sections_.clear();
  section_index_.clear();
  entry_count_ = 0;
  path_ = path;
  log_ = log;
  open_ = true;
  dirty_ = false;
  std::string text;
  if (read_file(path, text, kIniMaxBytes)) {
    parse(text);
    return true;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return true;  // no file yet: the first start
  if (log) {
    if (S_ISDIR(st.st_mode))
      log->line(path + " is a folder, not a file; using default values.");
    else if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > kIniMaxBytes)
      log->line(path + " is too large (" + std::to_string(st.st_size) + " bytes); using default values.");
    else
      log->line("Could not read " + path + "; using default values.");
  }
  return false;
}

bool IniFile::close() {
  if (!open_) return true;
  bool ok = !dirty_ || atomic_write(path_, serialise(), log_);
  sections_.clear();
  section_index_.clear();
  entry_count_ = 0;
  open_ = false;
  dirty_ = false;
  return ok;
}

IniFile::Section& IniFile::section_named(const std::string& name) {
  auto it = section_index_.find(name);
  if (it != section_index_.end()) return sections_[it->second];
  section_index_.emplace(name, sections_.size());
  sections_.push_back(Section{name, {}, {}});
  return sections_.back();
}

void IniFile::set(Section& sec, std::string key, std::string value) {
  auto it = sec.index.find(key);
  if (it != sec.index.end()) {
    sec.entries[it->second].value = std::move(value);
    return;
  }
  sec.index.emplace(key, sec.entries.size());
  sec.entries.push_back(Entry{std::move(key), std::move(value)});
  ++entry_count_;
}

void IniFile::parse(const std::string& text) {
  sections_.clear();
  section_index_.clear();
  entry_count_ = 0;
  std::string current;  // keys before any section header belong to the unnamed section
  size_t pos = 0;
  while (pos < text.size() && entry_count_ < kIniMaxEntries) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string_view line = trim(std::string_view(text).substr(pos, nl - pos));
    pos = nl + 1;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      current = std::string(trim(line.substr(1, close - 1)));
      section_named(current);
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = trim(line.substr(0, eq));
    if (key.empty()) continue;
    Section& sec = section_named(current);
    if (sec.index.count(std::string(key))) continue;  // the first of two equal keys counts
    set(sec, std::string(key), std::string(trim(line.substr(eq + 1))));
  }
}

std::string IniFile::serialise() const {
  std::string out;
  // The unnamed section has no header, so it must come first or its keys would join the section above.
  auto unnamed = section_index_.find("");
  if (unnamed != section_index_.end())
    for (const auto& e : sections_[unnamed->second].entries) out += e.key + "=" + e.value + "\n";
  for (const auto& sec : sections_) {
    if (sec.name.empty()) continue;
    if (!out.empty()) out += "\n";
    out += "[" + sec.name + "]\n";
    for (const auto& e : sec.entries) out += e.key + "=" + e.value + "\n";
  }
  return out;
}

const IniFile::Entry* IniFile::find(const std::string& section, const std::string& key) const {
  auto s = section_index_.find(section);
  if (s == section_index_.end()) return nullptr;
  const Section& sec = sections_[s->second];
  auto e = sec.index.find(key);
  return e == sec.index.end() ? nullptr : &sec.entries[e->second];
}

std::string IniFile::read_string(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
  const Entry* e = find(section, key);
  return e ? e->value : fallback;
}

double IniFile::read_real(const std::string& section, const std::string& key, double fallback) const {
  const Entry* e = find(section, key);
  return e ? parse_number(e->value) : fallback;
}

bool IniFile::has_key(const std::string& section, const std::string& key) const { return find(section, key); }

void IniFile::write_string(const std::string& section, const std::string& key, const std::string& value) {
  // Stored the way a read gives it back, so a value written and read again is the same text.
  std::string k(trim(one_line(key)));
  std::string v(trim(one_line(value)));
  std::string name(trim(one_line(section)));
  if (k.empty()) return;
  const Entry* old = find(name, k);
  if (old && old->value == v) return;
  set(section_named(name), std::move(k), std::move(v));
  dirty_ = true;
}

void IniFile::write_real(const std::string& section, const std::string& key, double value) {
  write_string(section, key, number_text(value));
}

}  // namespace eng
