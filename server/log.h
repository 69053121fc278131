// One-line log records on stderr (logfmt or JSON), written whole: alone, or gathered in a batch.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tollix_server {

enum class LogFormat { text, json };  // text: logfmt, key=value pairs
enum class LogLevel { info, warn, error };

// Chosen once at start-up, before other threads run.
void set_log_format(LogFormat format);
bool parse_log_format(std::string_view name, LogFormat& out);

// Builds one record, "time" and "level" first. Values are escaped so no
// client-supplied byte can forge a line break, a field or a terminal escape.
// Alone, it is written when destroyed (safe from any thread); given a batch,
// it is added to it and goes out with the batch.
//
// A request's line is built on every request a loop answers, so the record
// is put together in a buffer of its own on the stack and reaches the batch
// in one append; a caller that has just read the clock passes its reading.
class LogRecord {
 public:
  explicit LogRecord(LogLevel level);
  LogRecord(LogLevel level, std::string& batch);
  LogRecord(LogLevel level, std::string& batch, std::chrono::steady_clock::time_point now);
  ~LogRecord();
  LogRecord(const LogRecord&) = delete;
  LogRecord& operator=(const LogRecord&) = delete;

  LogRecord& str(std::string_view key, std::string_view value);
  LogRecord& num(std::string_view key, long long value);
  LogRecord& ms(std::string_view key, double milliseconds);  // two decimals

 private:
  void begin(LogLevel level, std::chrono::steady_clock::time_point now);
  void key(std::string_view k);
  // Room for `n` more bytes in the buffer (n at most its size).
  char* room(size_t n) {
    if (n > sizeof buf_ - used_) spill();
    return buf_ + used_;
  }
  void put(std::string_view text);
  void put(char c) {
    *room(1) = c;
    ++used_;
  }
  void spill();
  std::string own_;
  std::string& line_;
  size_t used_ = 0;
  bool first_ = true;  // no field yet
  bool alone_;
  char buf_[512];
};

// Writes a batch of whole records in as few writes as keep every line whole
// (one to a file; at line breaks, at most PIPE_BUF each, to a pipe or socket
// that other writers share) and empties it.
void write_log_batch(std::string& batch);

// A record with only a message ("msg").
void log_line(std::string_view text, LogLevel level = LogLevel::info);

// Quotes `text`: printable ASCII kept, everything else as \xNN.
std::string log_quote(std::string_view text);

// Which requests get a line. An answer of 400 or more (a refusal, a failure)
// is never sampled away: only "off" leaves it out.
enum class AccessLog { all, errors, off };
bool parse_access_log(std::string_view name, AccessLog& out);

struct AccessLogPolicy {
  AccessLog mode = AccessLog::all;
  uint64_t sample = 1;  // one in `sample` of the requests that went well
};

// Applies a policy; shared by every thread that answers.
class AccessLogFilter {
 public:
  explicit AccessLogFilter(AccessLogPolicy policy) : policy_(policy) {}
  bool wants(int status) {
    if (policy_.mode == AccessLog::off) return false;
    if (status >= 400) return true;
    if (policy_.mode != AccessLog::all) return false;
    // Counted across the loops, so one in N holds however the connections spread.
    return policy_.sample <= 1 || good_.fetch_add(1, std::memory_order_relaxed) % policy_.sample == 0;
  }

 private:
  AccessLogPolicy policy_;
  std::atomic<uint64_t> good_{0};
};

}  // namespace tollix_server
