// Recency order over the slots of a fixed table, for the renderer's caches: no allocation after it is made.
#pragma once
#include <cstddef>
#include <vector>

namespace eng {

// Slots 0..n-1, each linked (in the order) or not; the most recently touched first.
class LruOrder {
 public:
  explicit LruOrder(size_t n) : links_(n) {}
  // Puts a slot that is not linked in front.
  void push_front(int i) {
    Link& l = links_[size_t(i)];
    l.prev = -1;
    l.next = head_;
    if (head_ >= 0) links_[size_t(head_)].prev = i;
    head_ = i;
    if (tail_ < 0) tail_ = i;
  }
  void unlink(int i) {
    Link& l = links_[size_t(i)];
    if (l.prev >= 0) links_[size_t(l.prev)].next = l.next; else head_ = l.next;
    if (l.next >= 0) links_[size_t(l.next)].prev = l.prev; else tail_ = l.prev;
    l.prev = l.next = -1;
  }
  // Moves a linked slot to the front.
  void touch(int i) {
    if (head_ == i) return;
    unlink(i);
    push_front(i);
  }
  int oldest() const { return tail_; }  // -1 when none is linked

 private:
  struct Link {
    int prev = -1, next = -1;
  };
  std::vector<Link> links_;
  int head_ = -1, tail_ = -1;
};

}  // namespace eng
