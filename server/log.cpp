// One-line log records on stderr (logfmt or JSON), written whole: alone, or gathered in a batch.
#include "log.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace tollix_server {

namespace {

// Builds each log record in a single string and writes it to stderr when the LogRecord is
// destroyed. The constructor puts in time and level, the field methods append through key, and the
// destructor ends the line. g_format picks the syntax and is read again at each step without a
// lock, so it must be set before other threads log and must not change while a record is open.
LogFormat g_format = LogFormat::text;

const char kHex[] = "0123456789abcdef";

// What each byte is to a value: kept as it is in quotes, and also without
// them in logfmt. One look per byte: every request's line goes through here.
enum : unsigned char { kEscaped = 0, kQuoted = 1, kBare = 2 };
constexpr std::array<unsigned char, 256> kByteKinds = [] {
  std::array<unsigned char, 256> kinds{};
  for (int c = 0x20; c < 0x7f; ++c) kinds[c] = c == '"' || c == '\\' ? kEscaped : c == ' ' || c == '=' ? kQuoted : kBare;
  return kinds;
}();

// A logfmt value needs quotes when it is empty or holds anything but plain
// printable ASCII without '"', '=' and '\'.
bool bare_word(std::string_view text) {
  unsigned char all = text.empty() ? kQuoted : kBare;
  for (unsigned char c : text) all &= kByteKinds[c];
  return all == kBare;
}

void write_all(const char* p, size_t left) {
  while (left > 0) {
    const ssize_t w = ::write(STDERR_FILENO, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    left -= static_cast<size_t>(w);
  }
}

// A write to a regular file is whole however long (the kernel holds the
// file position for it); to a pipe or socket only up to PIPE_BUF.
bool stderr_is_file() {
  static const bool file = [] {
    struct stat st {};
    return fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode);
  }();
  return file;
}

const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::warn: return "warn";
    case LogLevel::error: return "error";
    case LogLevel::info: break;
  }
  return "info";
}

// The time stamp of a line, "2027-01-04T22:53:59.123Z", from a reading of
// the steady clock: the loop has just read it for the request's duration, and
// a second reading of the wall clock would cost as much as the rest of the
// line. Each thread keeps the wall clock's lead over the steady clock and the
// formatted seconds, and reads the wall clock again when its second changes,
// so a step of the system's clock shows within a second.
constexpr size_t kTimeLength = 24;

void format_time(char* out, std::chrono::steady_clock::time_point now) {
  using std::chrono::nanoseconds;
  thread_local int64_t lead_ns = 0;
  thread_local int64_t cached_second = -1;
  thread_local char cached[20];
  const int64_t steady_ns = std::chrono::duration_cast<nanoseconds>(now.time_since_epoch()).count();
  int64_t wall_ns = steady_ns + lead_ns;
  if (wall_ns / 1000000000 != cached_second) {
    const int64_t wall_now = std::chrono::duration_cast<nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
    const int64_t steady_now = std::chrono::duration_cast<nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch()).count();
    lead_ns = wall_now - steady_now;
    wall_ns = steady_ns + lead_ns;
    const int64_t second = wall_ns / 1000000000;
    if (second != cached_second) {
      const std::time_t secs = static_cast<std::time_t>(second);
      std::tm utc{};
      gmtime_r(&secs, &utc);
      std::strftime(cached, sizeof cached, "%Y-%m-%dT%H:%M:%S", &utc);
      cached_second = second;
    }
  }
  const int millis = static_cast<int>(wall_ns / 1000000 % 1000);
  std::memcpy(out, cached, 19);
  out[19] = '.';
  out[20] = static_cast<char>('0' + millis / 100);
  out[21] = static_cast<char>('0' + millis / 10 % 10);
  out[22] = static_cast<char>('0' + millis % 10);
  out[23] = 'Z';
}

}  // namespace

void set_log_format(LogFormat format) { g_format = format; }

// Leaves `out` untouched when the name is unknown.
bool parse_log_format(std::string_view name, LogFormat& out) {
  if (name == "text") {
    out = LogFormat::text;
  } else if (name == "json") {
    out = LogFormat::json;
  } else {
    return false;
  }
  return true;
}

bool parse_access_log(std::string_view name, AccessLog& out) {
  if (name == "all") {
    out = AccessLog::all;
  } else if (name == "errors") {
    out = AccessLog::errors;
  } else if (name == "off") {
    out = AccessLog::off;
  } else {
    return false;
  }
  return true;
}

LogRecord::LogRecord(LogLevel level) : line_(own_), alone_(true) { begin(level, std::chrono::steady_clock::now()); }

LogRecord::LogRecord(LogLevel level, std::string& batch) : line_(batch), alone_(false) {
  begin(level, std::chrono::steady_clock::now());
}

LogRecord::LogRecord(LogLevel level, std::string& batch, std::chrono::steady_clock::time_point now)
    : line_(batch), alone_(false) {
  begin(level, now);
}

void LogRecord::begin(LogLevel level, std::chrono::steady_clock::time_point now) {
  if (g_format == LogFormat::json) put('{');
  key("time");
  if (g_format == LogFormat::json) {
    char* out = room(kTimeLength + 2);
    out[0] = '"';
    format_time(out + 1, now);
    out[kTimeLength + 1] = '"';
    used_ += kTimeLength + 2;
  } else {
    format_time(room(kTimeLength), now);
    used_ += kTimeLength;
  }
  str("level", level_name(level));
}

LogRecord::~LogRecord() {
  char* out = room(2);
  if (g_format == LogFormat::json) *out++ = '}';
  *out++ = '\n';
  used_ = static_cast<size_t>(out - buf_);
  spill();
  if (alone_) write_all(own_.data(), own_.size());
}

void LogRecord::spill() {
  line_.append(buf_, used_);
  used_ = 0;
}

void LogRecord::put(std::string_view text) {
  if (text.size() > sizeof buf_) {
    spill();
    line_ += text;
    return;
  }
  std::memcpy(room(text.size()), text.data(), text.size());
  used_ += text.size();
}

void LogRecord::key(std::string_view k) {
  const bool json = g_format == LogFormat::json;
  if (!first_) *room(1) = json ? ',' : ' ', ++used_;
  first_ = false;
  if (json) put('"');
  put(k);
  if (json) {
    std::memcpy(room(2), "\":", 2);
    used_ += 2;
  } else {
    put('=');
  }
}

LogRecord& LogRecord::str(std::string_view k, std::string_view value) {
  key(k);
  const bool json = g_format == LogFormat::json;
  if (!json && bare_word(value)) {
    put(value);
    return *this;
  }
  put('"');
  for (unsigned char c : value) {
    char* out = room(6);
    if (kByteKinds[c] != kEscaped) {
      *out++ = static_cast<char>(c);
    } else if (json && (c == '"' || c == '\\')) {
      *out++ = '\\';
      *out++ = static_cast<char>(c);
    } else {
      // JSON: bytes, not code points, so a name that is not valid UTF-8 stays
      // readable and the line stays valid JSON.
      if (json) {
        std::memcpy(out, "\\u00", 4);
        out += 4;
      } else {
        std::memcpy(out, "\\x", 2);
        out += 2;
      }
      *out++ = kHex[c >> 4];
      *out++ = kHex[c & 15];
    }
    used_ = static_cast<size_t>(out - buf_);
  }
  put('"');
  return *this;
}

LogRecord& LogRecord::num(std::string_view k, long long value) {
  key(k);
  char* out = room(24);
  used_ = static_cast<size_t>(std::to_chars(out, out + 24, value).ptr - buf_);
  return *this;
}

LogRecord& LogRecord::ms(std::string_view k, double milliseconds) {
  key(k);
  char* out = room(32);
  // Hundredths as a whole number: printf's floating point is a good part of
  // a request line's cost.
  if (!(milliseconds >= 0) || milliseconds > 1e12) {
    used_ += static_cast<size_t>(std::max(0, std::min(31, std::snprintf(out, 32, "%.2f", milliseconds))));
    return *this;
  }
  const long long hundredths = std::llround(milliseconds * 100);
  out = std::to_chars(out, out + 24, hundredths / 100).ptr;
  *out++ = '.';
  *out++ = static_cast<char>('0' + hundredths % 100 / 10);
  *out++ = static_cast<char>('0' + hundredths % 10);
  used_ = static_cast<size_t>(out - buf_);
  return *this;
}

void write_log_batch(std::string& batch) {
  if (batch.empty()) return;
  if (stderr_is_file()) {
    write_all(batch.data(), batch.size());
  } else {
    size_t at = 0;
    while (at < batch.size()) {
      size_t end = batch.size();
      if (end - at > PIPE_BUF) {
        const size_t cut = batch.rfind('\n', at + PIPE_BUF - 1);
        // A single line longer than PIPE_BUF goes in one write of its own.
        end = cut != std::string::npos && cut >= at ? cut + 1 : batch.find('\n', at) + 1;
        if (end == 0) end = batch.size();
      }
      write_all(batch.data() + at, end - at);
      at = end;
    }
  }
  batch.clear();
}

// The temporary record is destroyed at the end of this statement, which writes the line before the
// function returns.
void log_line(std::string_view text, LogLevel level) { LogRecord(level).str("msg", text); }

// The \x form is for logfmt, as JSON has no such escape. Quotes and backslashes are turned into
// hex as well, \x22 and \x5c, so a '"' inside the result can only be one of its two ends.
std::string log_quote(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  out += '"';
  return out;
}

}  // namespace tollix_server
