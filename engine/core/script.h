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

struct ScriptError {
  int line_no = 0;
  std::string reason;
};

// Parses a script text. Bad lines are skipped and described in errors; never throws.
std::vector<ScriptLine> parse_script(const std::string& text, std::vector<ScriptError>* errors = nullptr);

// Every line the driver could not carry out (an unknown verb or key name, missing or unreadable arguments), in line
// order. A line whose frame has gone by the time it is reached is not one: it is skipped on purpose, since scripts
// are often written as several runs of lines.
std::vector<ScriptError> check_script(const std::vector<ScriptLine>& lines);

// A target "@KIND" or "@KIND[field=value,...]".
struct Target {
  std::string kind;
  std::vector<std::pair<std::string, std::string>> fields;
};
bool parse_target(const std::string& s, Target& t);

}  // namespace eng
