// Grids of cells (numbers or texts) with a text serialisation that reads back exactly.
#pragma once
#include <string>
#include <variant>
#include <vector>

namespace eng {

using Cell = std::variant<double, std::string>;

class Grid {
 public:
  Grid() = default;
  Grid(int w, int h) { resize(w, h); }
  void resize(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }
  const Cell& get(int x, int y) const;
  void set(int x, int y, Cell v);
  double real(int x, int y) const;        // a text cell reads as 0
  std::string text(int x, int y) const;   // a number cell reads as its text form
  // Sorts the rows by the numbers in column x (ascending or descending); stable, so ties keep their order.
  void sort_rows(int x, bool ascending);

  // Text form: "G1;<w>;<h>;" then per cell "n<number>;" or "s<length>:<bytes>;" in row-major order.
  std::string serialise() const;
  // False (grid unchanged) when the text is not a grid this program wrote. Sizes are capped.
  bool deserialise(const std::string& text);

 private:
  int w_ = 0, h_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace eng
