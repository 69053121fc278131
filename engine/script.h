// The headless driver's script: lines "AT VERB ARGS" run at absolute frames or +N after the previous line.
#pragma once
#include <string>
#include <vector>

namespace eng {

struct ScriptLine {
  long long frame = 0;
  std::string verb;
  std::vector<std::string> args;  // a quoted text arrives as one argument without its quotes
  int line_no = 0;
};

// Parses a script text. Bad lines are skipped and described in errors; never throws.
std::vector<ScriptLine> parse_script(const std::string& text, std::vector<std::string>* errors = nullptr);

// A target "@KIND" or "@KIND[field=value,...]".
struct Target {
  std::string kind;
  std::vector<std::pair<std::string, std::string>> fields;
};
bool parse_target(const std::string& s, Target& t);

}  // namespace eng
