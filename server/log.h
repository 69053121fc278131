// One-line log records on stderr (logfmt or JSON), each written with a single write(2).
#pragma once

#include <string>
#include <string_view>

namespace tollix_server {

enum class LogFormat { text, json };  // text: logfmt, key=value pairs
enum class LogLevel { info, warn, error };

// Chosen once at start-up, before other threads run.
void set_log_format(LogFormat format);
bool parse_log_format(std::string_view name, LogFormat& out);

// Builds one record, "time" and "level" first, and writes it when destroyed;
// safe to use from any thread. Values are escaped so no client-supplied byte
// can forge a line break, a field or a terminal escape.
class LogRecord {
 public:
  explicit LogRecord(LogLevel level);
  ~LogRecord();
  LogRecord(const LogRecord&) = delete;
  LogRecord& operator=(const LogRecord&) = delete;

  LogRecord& str(std::string_view key, std::string_view value);
  LogRecord& num(std::string_view key, long long value);
  LogRecord& ms(std::string_view key, double milliseconds);  // two decimals

 private:
  void key(std::string_view k);
  std::string line_;
};

// A record with only a message ("msg").
void log_line(std::string_view text, LogLevel level = LogLevel::info);

// Quotes `text`: printable ASCII kept, everything else as \xNN.
std::string log_quote(std::string_view text);

}  // namespace tollix_server
