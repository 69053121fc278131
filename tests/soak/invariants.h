// What must hold after every frame of any play: the running sum, one token per place, the lives shown, and
// store files that read back.
#pragma once
#include <string>

#include "engine/core/runtime.h"

namespace tx_soak {

class Invariants {
 public:
  // Empty when everything holds after the frame just run; otherwise what broke, for the report.
  std::string check(eng::Runtime& rt);
  // A new runtime starts on the same storage: the stores are checked afresh once its start-up has run.
  void new_run();

 private:
  std::string check_game(eng::World& w);
  std::string check_stores(eng::World& w);
  // Store files are parsed again only when they changed (a new file, size or time).
  struct Seen {
    unsigned long long ino = 0, size = 0;
    long long mtime_ns = -1;
    bool exists = false;
    std::string verdict;
  };
  bool changed(const std::string& path, Seen& s);
  Seen settings_, inventory_;
};

}  // namespace tx_soak
