// Debug log: every line goes to standard error and to "debug.log" in the storage area (the previous run's kept
// as "debug.old.log"); the last 100 lines are kept in memory for the state dump.
#pragma once
#include <deque>
#include <string>
#include <string_view>

namespace eng {

class Log {
 public:
  Log() = default;
  ~Log();  // closes the file
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Opens "debug.log" in dir, moving an existing one to "debug.old.log". Lines logged before are written then.
  void open(const std::string& dir);
  void close();
  void line(std::string_view text);
  void set_quiet(bool quiet);  // no copy to standard error
  const std::deque<std::string>& recent() const { return recent_; }
  bool contains(std::string_view needle) const;  // among the recent lines

 private:
  std::deque<std::string> recent_;
  std::deque<std::string> pending_;
  void* file_ = nullptr;  // FILE*
  bool quiet_ = false;
};

}  // namespace eng
