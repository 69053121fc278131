// Board layout: place positions in both orientations, the covering table and the choice of an empty place.
#include <gtest/gtest.h>

#include <vector>

#include "puzzle/board.h"

namespace {

using tx::BoardGeometry;
using tx::PlaceMask;

struct PlaceCase {
  int place;
  double x, y;
};

void expect_places(const BoardGeometry& b, const std::vector<PlaceCase>& cases) {
  for (const auto& c : cases) {
    double x = -1, y = -1;
    ASSERT_TRUE(tx::place_position(b, c.place, x, y)) << "place " << c.place;
    EXPECT_DOUBLE_EQ(x, c.x) << "place " << c.place;
    EXPECT_DOUBLE_EQ(y, c.y) << "place " << c.place;
  }
}

TEST(BoardGeometry, PortraitRowsColumnsAndPlaces) {
  const BoardGeometry b = tx::board_geometry(eng::View{0, 0, 640, 960}, 100);
  EXPECT_FALSE(b.landscape);
  EXPECT_EQ(b.V, 33);
  EXPECT_EQ(b.H, 108);
  EXPECT_EQ(b.O, 54);
  EXPECT_EQ(b.X2, 158);
  EXPECT_EQ(b.X3, 482);
  EXPECT_EQ(b.Y3, 183);
  EXPECT_EQ(b.Y0, 481);
  EXPECT_EQ(b.Y8, 780);
  expect_places(b, {{1, 320, 481}, {4, 266, 514}, {5, 374, 514}, {10, 320, 547}, {2, 158, 183}, {6, 104, 216},
                    {7, 212, 216}, {11, 50, 249}, {12, 158, 249}, {13, 266, 249}, {17, 104, 282}, {18, 212, 282},
                    {21, 158, 315}, {3, 482, 183}, {8, 428, 216}, {9, 536, 216}, {14, 374, 249}, {15, 482, 249},
                    {16, 590, 249}, {19, 428, 282}, {20, 536, 282}, {22, 482, 315}, {23, 212, 780},
                    {24, 428, 780}, {25, 428, 780}});
}

TEST(BoardGeometry, LandscapeRowsColumnsAndPlaces) {
  const BoardGeometry b = tx::board_geometry(eng::View{0, 0, 960, 640}, 100);
  EXPECT_TRUE(b.landscape);
  EXPECT_EQ(b.V, 33);
  EXPECT_EQ(b.H, 120);
  EXPECT_EQ(b.O, 60);
  EXPECT_EQ(b.X2, 180);
  EXPECT_EQ(b.X3, 780);
  EXPECT_EQ(b.Y0, 183);
  EXPECT_EQ(b.Y3, 216);
  EXPECT_EQ(b.Y8, 465);  // first value 481 is above the upper bound 465
  expect_places(b, {{1, 480, 183}, {10, 480, 249}, {2, 180, 216}, {11, 60, 282}, {21, 180, 348}, {3, 780, 216},
                    {16, 900, 282}, {22, 780, 348}, {23, 360, 465}, {24, 600, 465}});
}

TEST(BoardGeometry, SizeAndViewEdgesFollow) {
  struct Case {
    eng::View view;
    double S, X1, X2, Y8;
  };
  const Case cases[] = {
      // A wide view: S = 100 + (1400 - 960) div 9 = 148; H = 177, O = 88, V = 49, Y3 = 248.
      {{0, 0, 1400, 886}, 148, 700, 700 - 88 - 354, 248 + 5 * 49 + 148},
      // So low that the upper bound (400 - 125 - 50 = 225) falls under Y3 + 4V (348): the upper bound wins.
      {{0, 0, 960, 400}, 100, 480, 180, 225},
      // The horizontal centre counts from the view's left edge.
      {{40, 0, 640, 960}, 100, 360, 198, 780},
  };
  for (const auto& c : cases) {
    const BoardGeometry b = tx::board_geometry(c.view, c.S);
    EXPECT_EQ(b.X1, c.X1);
    EXPECT_EQ(b.X2, c.X2);
    EXPECT_EQ(b.Y8, c.Y8);
  }
}

TEST(BoardGeometry, NumbersWithoutAnEntryHaveNoPosition) {
  const BoardGeometry b = tx::board_geometry(eng::View{0, 0, 640, 960}, 100);
  double x = 7, y = 8;
  for (int p : {0, 26, -1, 99}) EXPECT_FALSE(tx::place_position(b, p, x, y)) << p;
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
}

PlaceMask mask_of(std::initializer_list<int> places) {
  PlaceMask m{};
  for (int p : places) m[size_t(p)] = true;
  return m;
}

TEST(BoardCovering, FreeWhenEveryCoverIsEmpty) {
  struct Case {
    int place;
    std::vector<int> covers;
  };
  const Case cases[] = {{1, {4, 5}},   {2, {6, 7}},   {3, {8, 9}},   {4, {10}},     {5, {10}},     {6, {11, 12}},
                        {7, {12, 13}}, {8, {14, 15}}, {9, {15, 16}}, {11, {17}},    {12, {17, 18}}, {13, {18}},
                        {14, {19}},    {15, {19, 20}}, {16, {20}},   {17, {21}},    {18, {21}},    {19, {22}},
                        {20, {22}}};
  for (const auto& c : cases) {
    EXPECT_TRUE(tx::is_front_free(PlaceMask{}, c.place)) << c.place;
    for (int cover : c.covers) EXPECT_FALSE(tx::is_front_free(mask_of({cover}), c.place)) << c.place << "/" << cover;
    // Every other place may hold a token: only the covers count.
    PlaceMask others{};
    for (int p = 1; p < tx::kPlaceCount; ++p) others[size_t(p)] = true;
    for (int cover : c.covers) others[size_t(cover)] = false;
    EXPECT_TRUE(tx::is_front_free(others, c.place)) << c.place;
  }
}

TEST(BoardCovering, AlwaysAndNeverFreePlaces) {
  PlaceMask full{};
  full.fill(true);
  for (int p : {10, 21, 22, 23, 24}) EXPECT_TRUE(tx::is_front_free(full, p)) << p;
  for (int p : {0, 25, 26, -3}) EXPECT_FALSE(tx::is_front_free(PlaceMask{}, p)) << p;
  // Place 1 is free once 4 and 5 are gone, even while 10 (which covers those two) still holds a token.
  EXPECT_TRUE(tx::is_front_free(mask_of({10, 1}), 1));
}

TEST(BoardCovering, LastFreePlace) {
  PlaceMask full{};
  for (int p = 1; p <= 22; ++p) full[size_t(p)] = true;
  EXPECT_EQ(tx::last_free_place(full), 24);
  PlaceMask gap = full;
  gap[7] = false;
  EXPECT_EQ(tx::last_free_place(gap), 7);
  gap[19] = false;
  EXPECT_EQ(tx::last_free_place(gap), 7);
  // The draw row does not count as board places.
  PlaceMask only_draw_row = full;
  only_draw_row[23] = only_draw_row[24] = false;
  EXPECT_EQ(tx::last_free_place(only_draw_row), 24);
  EXPECT_EQ(tx::last_free_place(PlaceMask{}), 1);
}

}  // namespace
