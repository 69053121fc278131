// The maker's news message and game counts, read from an operator-edited file.
#include "maker_file.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "log.h"
#include "validate.h"

namespace tollix_server {

namespace {

// Reads key=value lines from a text file, caches the result and builds a "|"-separated answer from
// such a result. MakerSource::current looks at the file at most about once a second, and
// reload_if_changed parses it again only when its size or modification time differs from the last
// look. mutex_ guards the cached state and must be held when reload_if_changed is called. Unusable
// lines end up as warnings in the log and do not stop the rest from loading.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The game splits the answer on "|", and a control byte has no business in a dialog.
std::string clean_text(std::string_view s) {
  std::string out;
  for (char c : s) {
    // Compared as unsigned so that the bytes of UTF-8 letters, all 0x80 or above, are kept and not
    // mistaken for control bytes.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '|' || u < 0x20 || u == 0x7f) continue;
    out += c;
  }
  return out;
}

bool read_number(std::string_view value, bool allow_negative, long long& out) {
  long long v = 0;
  const NumberParse p = parse_whole_number(value, v);
  if (p == NumberParse::not_whole || (p == NumberParse::negative && !allow_negative)) return false;
  // The sign is cut off and the digits are parsed again: "-5" is read as 5 and then negated. `out`
  // is written only on success, so a bad value leaves the field as it was.
  if (p == NumberParse::negative) {
    if (parse_whole_number(value.substr(1), v) != NumberParse::ok) return false;
    v = -v;
  }
  out = v;
  return true;
}

}  // namespace

MakerInfo parse_maker_file(std::string_view text, std::vector<std::string>& warnings) {
  MakerInfo info;
  // Skips a UTF-8 byte order mark, which would otherwise become part of the first key and make it
  // unknown.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t line_no = 0;
  while (!text.empty()) {
    ++line_no;
    const size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    // A last line without a newline needs its own case: npos + 1 wraps to 0, and the same text
    // would be read forever.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[') continue;
    // Only the first '=' splits the line, so a message may contain more of them: "text_other=a=b"
    // gives "a=b".
    const size_t eq = line.find('=');
    const std::string where = "line " + std::to_string(line_no);
    if (eq == std::string_view::npos) {
      warnings.push_back(where + ": no \"=\"");
      continue;
    }
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view value = trim(line.substr(eq + 1));
    bool ok = true;
    if (key == "message_number") {
      ok = read_number(value, true, info.message_number);
    } else if (key == "times_to_show") {
      ok = read_number(value, true, info.times_to_show);
    } else if (key == "games_ios") {
      ok = read_number(value, false, info.games_ios);
    } else if (key == "games_android") {
      ok = read_number(value, false, info.games_android);
    } else if (key == "text_spanish") {
      info.text_spanish = clean_text(value);
    } else if (key == "text_other") {
      info.text_other = clean_text(value);
    } else {
      warnings.push_back(where + ": unknown key " + log_quote(key));
      continue;
    }
    if (!ok) warnings.push_back(where + ": " + std::string(key) + " is not a whole number");
  }
  return info;
}

std::string message_answer(const MakerInfo& info) {
  // The texts are cleaned again because `info` need not come from the parser, and a stray "|"
  // would shift the fields after it. A result looks like "0|3|2|Hola|Hello|".
  return "0|" + std::to_string(info.message_number) + "|" + std::to_string(info.times_to_show) +
         "|" + clean_text(info.text_spanish) + "|" + clean_text(info.text_other) + "|";
}

MakerSource::MakerSource(std::string path) : path_(std::move(path)) {
  if (!path_.empty()) {
    std::lock_guard<std::mutex> lock(mutex_);
    reload_if_changed();
  }
}

MakerInfo MakerSource::current() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!path_.empty() && std::chrono::steady_clock::now() >= next_look_) reload_if_changed();
  // Returns a copy, so the caller can use it after the lock is gone.
  return info_;
}

void MakerSource::reload_if_changed() {
  // Set before anything can return early, so a missing or unchanged file also waits a second for
  // its next look.
  next_look_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  struct stat st {};
  long long size = -1;
  long long mtime_ns = -1;
  if (::stat(path_.c_str(), &st) == 0) {
    size = static_cast<long long>(st.st_size);
    mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }
  // A missing file counts as size and time -1, so as long as it stays missing it is not reported
  // again.
  if (size == seen_size_ && mtime_ns == seen_mtime_ns_) return;
  // These values were taken before the file is read, so an edit made in between can still show up
  // as a change at the next look.
  seen_size_ = size;
  seen_mtime_ns_ = mtime_ns;
  if (size < 0) {
    info_ = MakerInfo{};
    log_line("maker file " + log_quote(path_) + " cannot be read; answering the defaults");
    return;
  }
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::string> warnings;
  // The whole result is replaced, so a key removed from the file goes back to its default.
  info_ = parse_maker_file(text.str(), warnings);
  for (const std::string& w : warnings) log_line("maker file " + log_quote(path_) + " " + w);
  log_line("maker file " + log_quote(path_) + " loaded: message " +
           std::to_string(info_.message_number) + ", games ios " + std::to_string(info_.games_ios) +
           ", android " + std::to_string(info_.games_android));
}

}  // namespace tollix_server
