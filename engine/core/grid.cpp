// Grid cells and their serialisation: numbers as hex floats (exact), texts length-prefixed (any byte).
#include "engine/core/grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/storage/storage.h"

namespace eng {

namespace {
// Out-of-range reads in get() return a reference to this cell, so it must outlive every call.
const Cell kZero = 0.0;
constexpr int kMaxSide = 10000;
constexpr long long kMaxCells = 1000000;

// Reads an optional minus and digits that must be followed by end. On success p moves past end; on
// failure p goes back to where it was and out is untouched.
bool read_int(const std::string& t, size_t& p, char end, long long& out) {
  size_t s = p;
  bool neg = false;
  if (p < t.size() && t[p] == '-') {
    neg = true;
    ++p;
  }
  long long v = 0;
  size_t digits = 0;
  // Twelve digits cannot overflow v; a thirteenth is left unread and then fails the check for end.
  while (p < t.size() && t[p] >= '0' && t[p] <= '9' && digits < 12) {
    v = v * 10 + (t[p] - '0');
    ++p;
    ++digits;
  }
  if (digits == 0 || p >= t.size() || t[p] != end) {
    p = s;
    return false;
  }
  ++p;
  out = neg ? -v : v;
  return true;
}
}  // namespace

// Keeps the cells both sizes share and fills the rest with 0.0. Cells lie row by row, so a new
// width moves them: (1, 1) is index 4 at width 3 but 6 at width 5.
void Grid::resize(int w, int h) {
  w = std::clamp(w, 0, kMaxSide);
  h = std::clamp(h, 0, kMaxSide);
  std::vector<Cell> n(size_t(w) * size_t(h), 0.0);
  for (int y = 0; y < std::min(h, h_); ++y)
    for (int x = 0; x < std::min(w, w_); ++x) n[size_t(y) * size_t(w) + size_t(x)] = cells_[size_t(y) * size_t(w_) + size_t(x)];
  cells_ = std::move(n);
  w_ = w;
  h_ = h;
}

const Cell& Grid::get(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return kZero;
  return cells_[size_t(y) * size_t(w_) + size_t(x)];
}

void Grid::set(int x, int y, Cell v) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  cells_[size_t(y) * size_t(w_) + size_t(x)] = std::move(v);
}

// A text cell counts as 0, even when its text looks like a number.
double Grid::real(int x, int y) const {
  const Cell& c = get(x, y);
  if (const double* d = std::get_if<double>(&c)) return *d;
  return 0;
}

std::string Grid::text(int x, int y) const {
  const Cell& c = get(x, y);
  if (const std::string* s = std::get_if<std::string>(&c)) return *s;
  return number_text(std::get<double>(c));
}

// Moves whole rows by the number in column x; rows with equal numbers keep their order.
void Grid::sort_rows(int x, bool ascending) {
  if (x < 0 || x >= w_ || h_ < 2) return;
  std::vector<int> idx(static_cast<size_t>(h_));
  for (int i = 0; i < h_; ++i) idx[size_t(i)] = i;
  // Sorts row numbers, not cells: a column of 3, 1, 2 ascending gives idx 1, 2, 0, the old row for
  // each new one.
  std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
    double va = real(x, a), vb = real(x, b);
    return ascending ? va < vb : va > vb;
  });
  std::vector<Cell> n(cells_.size());
  for (int r = 0; r < h_; ++r)
    for (int c = 0; c < w_; ++c) n[size_t(r) * size_t(w_) + size_t(c)] = cells_[size_t(idx[size_t(r)]) * size_t(w_) + size_t(c)];
  cells_ = std::move(n);
}

// A 2 by 1 grid of 1.0 and "a;b" becomes G1;2;1;n0x1p+0;s3:a;b; where the length lets a text hold
// semicolons.
std::string Grid::serialise() const {
  std::string out = "G1;" + std::to_string(w_) + ";" + std::to_string(h_) + ";";
  char buf[64];
  for (const Cell& c : cells_) {
    if (const double* d = std::get_if<double>(&c)) {
      std::snprintf(buf, sizeof buf, "n%a;", *d);
      out += buf;
    } else {
      const std::string& s = std::get<std::string>(c);
      out += 's';
      out += std::to_string(s.size());
      out += ':';
      out += s;
      out += ';';
    }
  }
  return out;
}

// Fills a local vector and assigns the members last, so a refused text leaves the grid as it was.
bool Grid::deserialise(const std::string& t) {
  if (t.compare(0, 3, "G1;") != 0) return false;
  size_t p = 3;
  long long w = 0, h = 0;
  if (!read_int(t, p, ';', w) || !read_int(t, p, ';', h)) return false;
  // The sides are bounded before they are multiplied, and the product before anything is reserved.
  if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxCells) return false;
  std::vector<Cell> cells;
  cells.reserve(size_t(w * h));
  for (long long i = 0; i < w * h; ++i) {
    if (p >= t.size()) return false;
    char k = t[p++];
    if (k == 'n') {
      size_t e = t.find(';', p);
      if (e == std::string::npos || e == p || e - p > 40) return false;
      std::string num = t.substr(p, e - p);
      char* end = nullptr;
      double v = std::strtod(num.c_str(), &end);
      if (!end || *end != 0 || !std::isfinite(v)) return false;
      cells.emplace_back(v);
      p = e + 1;
    } else if (k == 's') {
      long long len = 0;
      // read_int leaves p at most t.size(), so the subtraction cannot wrap.
      if (!read_int(t, p, ':', len) || len < 0 || size_t(len) > t.size() - p) return false;
      std::string s = t.substr(p, size_t(len));
      p += size_t(len);
      if (p >= t.size() || t[p] != ';') return false;
      ++p;
      cells.emplace_back(std::move(s));
    } else {
      return false;
    }
  }
  if (p != t.size()) return false;
  w_ = int(w);
  h_ = int(h);
  cells_ = std::move(cells);
  return true;
}

}  // namespace eng
