// The game's state as the world carries it: one part per type, reached by its type, so that each layer of the game
// keeps its own part and reaches it without the engine, or any layer below, knowing the other parts.
#pragma once
#include <cstddef>
#include <vector>

namespace eng {

class StateParts {
 public:
  // The program's top puts each part in at set-up; the parts outlive the world, which does not own them.
  template <class T>
  void put(T* part) {
    const size_t n = index<T>();
    if (parts_.size() <= n) parts_.resize(n + 1, nullptr);
    parts_[n] = part;
  }
  template <class T>
  T& get() const {
    const size_t n = index<T>();
    if (n >= parts_.size() || !parts_[n]) missing();
    return *static_cast<T*>(parts_[n]);
  }
  template <class T>
  bool has() const {
    const size_t n = index<T>();
    return n < parts_.size() && parts_[n];
  }

 private:
  // A part asked for before it was put in: a set-up fault, never a state to play on.
  [[noreturn]] static void missing();
  static size_t next_index();
  template <class T>
  static size_t index() {
    static const size_t n = next_index();
    return n;
  }
  std::vector<void*> parts_;
};

}  // namespace eng
