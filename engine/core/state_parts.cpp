// Numbers for the state's part types, in the order they are first asked for.
#include "engine/core/state_parts.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace eng {

size_t StateParts::next_index() {
  static std::atomic<size_t> next{0};
  return next++;
}

void StateParts::missing() {
  std::fputs("a part of the game's state was asked for before set-up put it in\n", stderr);
  std::abort();
}

}  // namespace eng
