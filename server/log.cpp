// One-line log records on stderr (logfmt or JSON), each written with a single write(2).
#include "log.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace tollix_server {

namespace {

// Builds each log record in a single string and writes it to stderr when the LogRecord is
// destroyed. The constructor puts in time and level, the field methods append through key, and the
// destructor ends the line. g_format picks the syntax and is read again at each step without a
// lock, so it must be set before other threads log and must not change while a record is open.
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
  // Unsigned, because a plain char may be negative from 0x80 up and would then index outside kHex.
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

void write_all(const std::string& line) {
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t w = ::write(STDERR_FILENO, p, left);
    if (w < 0 && errno == EINTR) continue;
    // On any other failure the rest of the line is dropped, so logging does not hold up the
    // caller.
    if (w <= 0) return;
    p += w;
    left -= static_cast<size_t>(w);
  }
}

const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::warn: return "warn";
    case LogLevel::error: return "error";
    case LogLevel::info: break;
  }
  return "info";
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

LogRecord::LogRecord(LogLevel level) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&secs, &utc);
  char stamp[40];
  const size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  // strftime stops at whole seconds, so the milliseconds are added at offset n, padded to three
  // digits: 7 ms gives ".007Z".
  std::snprintf(stamp + n, sizeof stamp - n, ".%03dZ", static_cast<int>(millis));
  line_.reserve(192);
  if (g_format == LogFormat::json) line_ += '{';
  str("time", stamp);
  str("level", level_name(level));
}

LogRecord::~LogRecord() {
  if (g_format == LogFormat::json) line_ += '}';
  line_ += '\n';
  // A single write keeps lines from different threads whole.
  write_all(line_);
}

// Keys are written without escaping, so they must be plain words chosen by the code, not outside
// input.
void LogRecord::key(std::string_view k) {
  if (g_format == LogFormat::json) {
    // A length of 1 means only the opening brace is there, so the first field gets no comma.
    if (line_.size() > 1) line_ += ',';
    line_ += '"';
    line_ += k;
    line_ += "\":";
  } else {
    if (!line_.empty()) line_ += ' ';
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
  line_ += std::to_string(value);
  return *this;
}

LogRecord& LogRecord::ms(std::string_view k, double milliseconds) {
  key(k);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", milliseconds);
  line_ += text;
  return *this;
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
