// Debug log: every line goes to "debug.log" in the storage area (the previous run's kept as "debug.old.log") and,
// when asked for (--verbose), to standard error; the last 100 lines are kept in memory for the state dump.
#pragma once
#include <array>
#include <cstddef>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>

namespace eng {

// The last lines, oldest first. Their strings are reused as lines come and go, so logging a usual line in steady
// state allocates nothing.
class RecentLines {
 public:
  static constexpr size_t kCapacity = 100;  // what the state dump shows
  RecentLines();
  void push(std::string_view text);
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const std::string& operator[](size_t i) const { return lines_[(start_ + i) % kCapacity]; }
  const std::string& back() const { return (*this)[count_ - 1]; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;
    const_iterator() = default;
    const_iterator(const RecentLines* r, size_t i) : r_(r), i_(i) {}
    const std::string& operator*() const { return (*r_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++i_;
      return old;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }
    bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

   private:
    const RecentLines* r_ = nullptr;
    size_t i_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, count_}; }

 private:
  std::array<std::string, kCapacity> lines_;
  size_t start_ = 0, count_ = 0;
};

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
  const RecentLines& recent() const { return recent_; }
  bool contains(std::string_view needle) const;  // among the recent lines

 private:
  RecentLines recent_;
  std::deque<std::string> pending_;
  void* file_ = nullptr;  // FILE*
  bool quiet_ = false;
};

}  // namespace eng
