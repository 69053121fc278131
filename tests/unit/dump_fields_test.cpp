// The state dump's field lists: each field under its own name, whatever the spacing of the list, colours as hex.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dump_fields.h"

namespace {

struct Sample {
  double time = 12.5;
  std::string title = "Round";
  eng::Colour colour = eng::rgb(0x15CE87);
  std::vector<double> stack{3, 4};
  void dump(nlohmann::json& out) const {
    ENG_DUMP(out, time,title ,
             colour,   stack);
  }
};

TEST(DumpFields, EachFieldUnderItsOwnName) {
  nlohmann::json out = nlohmann::json::object();
  Sample().dump(out);
  EXPECT_EQ(out, nlohmann::json::parse(R"({"time": 12.5, "title": "Round", "colour": ")" +
                                       eng::colour_hex(eng::rgb(0x15CE87)) + R"(", "stack": [3, 4]})"));
}

}  // namespace
