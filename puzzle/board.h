// Board places: where each place lies on the screen in either orientation, which places cover which.
#pragma once
#include <array>

#include "engine/core/world.h"

namespace tx {

class token;

constexpr int kPlaceDraw = 23;      // the draw token ("+")
constexpr int kPlaceDrawn = 24;     // the last dealt token, face up
constexpr int kPlaceIncoming = 25;  // a dealt token on its way to the drawn place
constexpr int kPlaceCount = 26;     // table size: places 0 to 25

// The row and column values of the layout for one view and token size.
struct BoardGeometry {
  double S, V, H, O, C;
  double X1, X2, X3;
  double Y0, Y3, Y8;
  bool landscape;
};

BoardGeometry board_geometry(const eng::View& view, double token_size);
// The centre of a place; false for a number without an entry.
bool place_position(const BoardGeometry& b, int place, double& x, double& y);

// Sets the token's goal from its place and the current view; leaves it for a number without an entry.
void locate_token_n(token& t);

// Occupancy by place (index = place); what the covering test needs.
using PlaceMask = std::array<bool, kPlaceCount>;
PlaceMask occupied_places(eng::World& w);
bool is_front_free(const PlaceMask& occupied, int place);
double is_front_free(eng::World& w, double place);

// The lowest empty board place 1 to 22; 24 when all hold a token.
double last_free_place(const PlaceMask& occupied);
double last_free_place(eng::World& w);

}  // namespace tx
