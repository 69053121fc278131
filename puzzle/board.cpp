// Board layout and covering: three overlapping diamonds and the draw row below them.
#include "puzzle/board.h"

#include <cmath>

#include "puzzle/token.h"
#include "base/limit_var.h"

namespace tx {

namespace {

// Works out where each place lies and whether a token on it is covered. board_geometry turns the
// view and token size into column bases, row bases and steps; place_position adds the steps from
// the place's table entry, and locate_token_n stores the result as the token's goal. The covering
// tests look up a place's covers in a second table and check them against a mask from
// occupied_places or against the live tokens. The column and row enumerators index the arrays in
// place_position, so both orders must stay the same.
enum Col { X1, X2, X3 };
enum Row { Y0, Y3, Y8 };

// Place -> column base, steps of O and H, row base, steps of V. Places 0 and 25+ have none (col -1).
struct PlaceEntry {
  int col, o, h, row, v;
};
// Places 24 and 25 share one position, so an incoming token's goal is already the drawn place.
constexpr std::array<PlaceEntry, kPlaceCount> kPlaces{{
    {-1, 0, 0, 0, 0},                                                        // 0
    {X1, 0, 0, Y0, 0},  {X2, 0, 0, Y3, 0},   {X3, 0, 0, Y3, 0},              // 1-3
    {X1, -1, 0, Y0, 1}, {X1, 1, 0, Y0, 1},                                   // 4-5
    {X2, -1, 0, Y3, 1}, {X2, 1, 0, Y3, 1},   {X3, -1, 0, Y3, 1}, {X3, 1, 0, Y3, 1},  // 6-9
    {X1, 0, 0, Y0, 2},                                                       // 10
    {X2, 0, -1, Y3, 2}, {X2, 0, 0, Y3, 2},   {X2, 0, 1, Y3, 2},              // 11-13
    {X3, 0, -1, Y3, 2}, {X3, 0, 0, Y3, 2},   {X3, 0, 1, Y3, 2},              // 14-16
    {X2, -1, 0, Y3, 3}, {X2, 1, 0, Y3, 3},   {X3, -1, 0, Y3, 3}, {X3, 1, 0, Y3, 3},  // 17-20
    {X2, 0, 0, Y3, 4},  {X3, 0, 0, Y3, 4},                                   // 21-22
    {X1, -2, 0, Y8, 0}, {X1, 2, 0, Y8, 0},   {X1, 2, 0, Y8, 0},              // 23-25
}};

// Places that cover each place (0: none). Every cover has a higher number than the place it covers.
constexpr std::array<std::array<int, 2>, kPlaceCount> kCovers{{
    {0, 0},   {4, 5},   {6, 7},   {8, 9},   {10, 0},  {10, 0},  {11, 12}, {12, 13}, {14, 15},
    {15, 16}, {0, 0},   {17, 0},  {17, 18}, {18, 0},  {19, 0},  {19, 20}, {20, 0},  {21, 0},
    {21, 0},  {22, 0},  {22, 0},  {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},
}};

double idiv(double a, double b) { return std::trunc(a / b); }

}  // namespace

BoardGeometry board_geometry(const eng::View& view, double token_size) {
  BoardGeometry b{};
  b.S = token_size;
  // A square view takes the portrait layout.
  b.landscape = view.w > view.h;
  b.V = idiv(b.S, 3);
  b.C = view.x + idiv(view.w, 2);
  // In landscape a token size of 100 gives V 33, H 120 and O 60, which puts the side columns 300
  // either side of the centre.
  b.H = std::floor(b.S * (b.landscape ? 1.2 : 1.08));
  b.O = idiv(b.H, 2);
  b.X1 = b.C;
  if (b.landscape) {
    b.X2 = b.C - b.O - 2 * b.H;
    b.X3 = b.C + b.O + 2 * b.H;
    b.Y0 = 150 + b.V;
    b.Y3 = b.Y0 + b.V;
    // The row is held between four steps below Y3 and a margin above the view's bottom. With size
    // 100 and a view 640 high from y 0, the wanted 481 becomes 465.
    b.Y8 = limit_var(b.Y3 + 5 * b.V + b.S, view.y + view.h - 125 - b.S / 2, b.Y3 + 4 * b.V);
  } else {
    b.X2 = b.C - b.O - b.H;
    b.X3 = b.C + b.O + b.H;
    b.Y3 = 150 + b.V;
    // In portrait the middle diamond moves below the side ones, whose last places lie four steps
    // under Y3.
    b.Y0 = b.Y3 + 6 * b.V + b.S;
    b.Y8 = b.Y0 + 3 * b.V + 2 * b.S;
  }
  return b;
}

bool place_position(const BoardGeometry& b, int place, double& x, double& y) {
  // Place 0 must be refused here: its column of -1 would index before the array.
  if (place < 1 || place >= kPlaceCount) return false;
  const PlaceEntry& e = kPlaces[size_t(place)];
  const double cols[3] = {b.X1, b.X2, b.X3};
  const double rows[3] = {b.Y0, b.Y3, b.Y8};
  x = cols[e.col] + e.o * b.O + e.h * b.H;
  y = rows[e.row] + e.v * b.V;
  return true;
}

void locate_token_n(token& t) {
  eng::World& w = t.world();
  const double p = t.my_number;
  // A token with a fractional number keeps its old goal.
  if (p != std::floor(p)) return;
  double gx = 0, gy = 0;
  if (!place_position(board_geometry(w.view, G(w).token_size), int(p), gx, gy)) return;
  t.goal_x = gx;
  t.goal_y = gy;
}

PlaceMask occupied_places(eng::World& w) {
  PlaceMask m{};
  w.each<token>([&m](token* t) {
    const double p = t->my_number;
    // The range is tested before the cast to an index. Two tokens on one place set the same flag.
    if (p >= 0 && p < kPlaceCount && p == std::floor(p)) m[size_t(p)] = true;
  });
  return m;
}

// Says nothing about whether the place itself holds a token: place 1 is free as soon as 4 and 5
// are empty. Place 25 is never free.
bool is_front_free(const PlaceMask& occupied, int place) {
  if (place < 1 || place > kPlaceDrawn) return false;
  for (int c : kCovers[size_t(place)])
    if (c > 0 && occupied[size_t(c)]) return false;
  return true;
}

// The same rule asked of the live tokens, with a search for each cover; for many places at once,
// one mask saves those searches.
double is_front_free(eng::World& w, double place) {
  if (place < 1 || place > kPlaceDrawn || place != std::floor(place)) return 0;
  for (int c : kCovers[size_t(place)])
    if (c > 0 && find_token(w, c)) return 0;
  return 1;
}

double last_free_place(const PlaceMask& occupied) {
  for (int p = 1; p <= 22; ++p)
    if (!occupied[size_t(p)]) return p;
  // 24 is returned without looking at its own flag.
  return kPlaceDrawn;
}

double last_free_place(eng::World& w) { return last_free_place(occupied_places(w)); }

}  // namespace tx
