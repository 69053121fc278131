// The three colour palettes and the scenes' background colour.
#pragma once

namespace eng {
class World;
}

namespace tx {

struct Globals;
void setup_colours(Globals& g, double p);
void setup_colours(eng::World& w, double p);
void activate_pallette(eng::World& w);

}  // namespace tx
