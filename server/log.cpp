// One-line log records on stderr (logfmt or JSON), written whole: alone, or gathered in a batch.
#include "log.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace tollix_server {

namespace {

LogFormat g_format = LogFormat::text;

const char kHex[] = "0123456789abcdef";

// A logfmt value needs quotes when it is empty or holds anything but plain
// printable ASCII without '"', '=' and '\'.
bool bare_word(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7f || c == '"' || c == '=' || c == '\\') return false;
  }
  return true;
}

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      // Bytes, not code points: a name that is not valid UTF-8 stays readable
      // and the line stays valid JSON.
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  out += '"';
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

// The seconds of the time stamp change once a second: each thread formats
// them then, not for every line.
void append_time(std::string& out) {
  thread_local int64_t cached_second = -1;
  thread_local char cached[24];
  const int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  const int64_t second = now_ms / 1000;
  if (second != cached_second) {
    const std::time_t secs = static_cast<std::time_t>(second);
    std::tm utc{};
    gmtime_r(&secs, &utc);
    std::strftime(cached, sizeof cached, "%Y-%m-%dT%H:%M:%S", &utc);
    cached_second = second;
  }
  const int millis = static_cast<int>(now_ms % 1000);
  out += cached;
  out += '.';
  out += static_cast<char>('0' + millis / 100);
  out += static_cast<char>('0' + millis / 10 % 10);
  out += static_cast<char>('0' + millis % 10);
  out += 'Z';
}

}  // namespace

void set_log_format(LogFormat format) { g_format = format; }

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

LogRecord::LogRecord(LogLevel level) : line_(own_), start_(0), alone_(true) {
  own_.reserve(192);
  begin(level);
}

LogRecord::LogRecord(LogLevel level, std::string& batch) : line_(batch), start_(batch.size()), alone_(false) {
  begin(level);
}

void LogRecord::begin(LogLevel level) {
  if (g_format == LogFormat::json) line_ += '{';
  key("time");
  if (g_format == LogFormat::json) line_ += '"';
  append_time(line_);
  if (g_format == LogFormat::json) line_ += '"';
  str("level", level_name(level));
}

LogRecord::~LogRecord() {
  if (g_format == LogFormat::json) line_ += '}';
  line_ += '\n';
  if (alone_) write_all(line_.data(), line_.size());
}

void LogRecord::key(std::string_view k) {
  if (g_format == LogFormat::json) {
    if (line_.size() > start_ + 1) line_ += ',';
    line_ += '"';
    line_ += k;
    line_ += "\":";
  } else {
    if (line_.size() > start_) line_ += ' ';
    line_ += k;
    line_ += '=';
  }
}

LogRecord& LogRecord::str(std::string_view k, std::string_view value) {
  key(k);
  if (g_format == LogFormat::json) {
    append_json_string(line_, value);
  } else if (bare_word(value)) {
    line_ += value;
  } else {
    line_ += log_quote(value);
  }
  return *this;
}

LogRecord& LogRecord::num(std::string_view k, long long value) {
  key(k);
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  line_.append(text, static_cast<size_t>(end - text));
  return *this;
}

LogRecord& LogRecord::ms(std::string_view k, double milliseconds) {
  key(k);
  // Hundredths as a whole number: printf's floating point is a good part of
  // a request line's cost.
  if (!(milliseconds >= 0) || milliseconds > 1e12) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", milliseconds);
    line_ += text;
    return *this;
  }
  const long long hundredths = std::llround(milliseconds * 100);
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, hundredths / 100).ptr;
  line_.append(text, static_cast<size_t>(end - text));
  line_ += '.';
  line_ += static_cast<char>('0' + hundredths % 100 / 10);
  line_ += static_cast<char>('0' + hundredths % 10);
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

void log_line(std::string_view text, LogLevel level) { LogRecord(level).str("msg", text); }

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
