// Script parsing for the headless driver: tolerant of any text, capped in size, never reads past the end.
#include "engine/core/script.h"

#include <cctype>
#include <cstdlib>

#include "engine/core/types.h"

namespace eng {

namespace {

// Turns script text into frame-stamped ScriptLine records and checks them without running
// anything. parse_script cuts the text into lines, split_args cuts a line into words and
// parse_count reads the frame, so a bad line yields a ScriptError while the rest still parse.
// check_script then tests the verbs and arguments of the lines that parsed, with parse_target and
// the key lookups. The two steps report separately, so a caller that wants all the faults merges
// both lists.
constexpr size_t kMaxLines = 1000000;
// Counts the frame and the verb too, so a line keeps at most 14 arguments.
constexpr size_t kMaxArgs = 16;

bool parse_count(const std::string& s, long long& out) {
  // Fifteen digits stay far below the limit of long long, so strtoll cannot overflow; a sign or a
  // point fails the digit test, so "-5" and "1.5" are refused.
  if (s.empty() || s.size() > 15) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  out = std::strtoll(s.c_str(), nullptr, 10);
  return true;
}

std::vector<std::string> split_args(const std::string& line, size_t pos) {
  std::vector<std::string> out;
  const size_t n = line.size();
  while (pos < n && out.size() < kMaxArgs) {
    while (pos < n && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= n) break;
    std::string a;
    // Only a quote at the start of a word opens quoting. One left open runs to the end of the
    // line, and "" gives an empty argument.
    if (line[pos] == '"') {
      ++pos;
      while (pos < n && line[pos] != '"') {
        // Steps over the backslash so that the quote or backslash after it is taken as text;
        // before any other character the backslash itself stays.
        if (line[pos] == '\\' && pos + 1 < n && (line[pos + 1] == '"' || line[pos + 1] == '\\')) ++pos;
        a += line[pos++];
      }
      if (pos < n) ++pos;  // closing quote
    } else {
      while (pos < n && line[pos] != ' ' && line[pos] != '\t') a += line[pos++];
    }
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace

std::vector<ScriptLine> parse_script(const std::string& text, std::vector<ScriptError>* errors) {
  std::vector<ScriptLine> out;
  long long last = 0;
  size_t start = 0;
  int line_no = 0;
  // The cap counts accepted lines only. start may equal text.size(), so text ending in a newline
  // gets one last pass over an empty line.
  while (start <= text.size() && out.size() < kMaxLines) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t p = 0;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    if (p >= line.size() || line[p] == '#') {
      if (end == text.size()) break;
      continue;
    }
    auto words = split_args(line, p);
    if (words.size() < 2) {
      if (errors) errors->push_back({line_no, "needs AT and a verb"});
      if (end == text.size()) break;
      continue;
    }
    ScriptLine sl;
    sl.line_no = line_no;
    long long at = 0;
    // A quoted empty first word is fine here: indexing a std::string at its size reads a null
    // character, and parse_count then refuses the word.
    bool rel = words[0][0] == '+';
    if (!parse_count(rel ? words[0].substr(1) : words[0], at)) {
      if (errors) errors->push_back({line_no, "bad frame '" + words[0] + "'"});
      if (end == text.size()) break;
      continue;
    }
    // A relative frame counts from the last accepted line: after 10, +5 gives 15 and another +5
    // gives 20. A rejected line leaves last alone, and a + on the first line counts from 0.
    sl.frame = rel ? last + at : at;
    last = sl.frame;
    sl.verb = words[1];
    // Only the verb is folded to lower case; arguments keep theirs, so KEY is accepted but the key
    // name ENTER is not.
    for (auto& c : sl.verb) c = char(std::tolower(static_cast<unsigned char>(c)));
    sl.args.assign(words.begin() + 2, words.end());
    out.push_back(std::move(sl));
    if (end == text.size()) break;
  }
  return out;
}

namespace {

bool is_number(const std::string& s) {
  if (s.empty()) return false;
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12" passes and "12px" does not.
  return end && *end == '\0';
}

std::string too_many(const ScriptLine& l, size_t most) {
  if (l.args.size() <= most) return std::string();
  if (most == 0) return "'" + l.verb + "' takes no arguments";
  return "'" + l.verb + "' takes at most " + std::to_string(most) + " argument" + (most == 1 ? "" : "s");
}

// Why the driver could not carry out the line; empty when it can.
std::string check_script_line(const ScriptLine& l) {
  const std::string& v = l.verb;
  const auto& a = l.args;
  if (v == "press" || v == "move" || v == "release" || v == "tap") {
    if (!a.empty() && !a[0].empty() && a[0][0] == '@') {
      Target t;
      if (!parse_target(a[0], t)) return "bad target '" + a[0] + "'";
      return too_many(l, 1);
    }
    if (a.size() < 2 || !is_number(a[0]) || !is_number(a[1])) return "'" + v + "' needs X Y or @KIND[field=value]";
    return too_many(l, 2);
  }
  if (v == "key" || v == "keydown" || v == "keyup") {
    if (a.empty()) return "'" + v + "' needs a key name";
    const Key k = key_from_name(a[0]);
    if (k == Key::Other || k == Key::None) return "unknown key name '" + a[0] + "' (names are lower case)";
    return too_many(l, 1);
  }
  if (v == "wheel" || v == "rotate") {
    if (!a.empty() && !is_number(a[0])) return "'" + v + "' takes a number, not '" + a[0] + "'";
    return too_many(l, 1);
  }
  if (v == "pad") {
    if (a.empty() || key_from_pad_button(a[0]) == Key::None)
      return "'pad' needs a button: a, b, start, dpad_up, dpad_down, dpad_left or dpad_right";
    return too_many(l, 1);
  }
  if (v == "resize") {
    if (a.size() < 2 || !is_number(a[0]) || !is_number(a[1])) return "'resize' needs W H";
    return too_many(l, 2);
  }
  if (v == "background" || v == "network" || v == "focus") {
    if (a.empty() || (a[0] != "on" && a[0] != "off")) return "'" + v + "' needs on or off";
    return too_many(l, 1);
  }
  // No minimum is asked, because the player falls back on empty text or a default file name.
  if (v == "text" || v == "screenshot" || v == "window_screenshot" || v == "dump") return too_many(l, 1);
  if (v == "quit") return too_many(l, 0);
  return "unknown verb '" + v + "'";
}

}  // namespace

std::vector<ScriptError> check_script(const std::vector<ScriptLine>& lines) {
  std::vector<ScriptError> out;
  for (const ScriptLine& l : lines) {
    std::string why = check_script_line(l);
    if (!why.empty()) out.push_back({l.line_no, std::move(why)});
  }
  return out;
}

bool parse_target(const std::string& s, Target& t) {
  if (s.size() < 2 || s[0] != '@') return false;
  size_t b = s.find('[');
  // For "@Ball[x=1]" b is 5, so four characters are taken; "@[x=1]" leaves the kind empty and is
  // refused below. After a false result t may be partly filled.
  t.kind = s.substr(1, b == std::string::npos ? std::string::npos : b - 1);
  t.fields.clear();
  if (t.kind.empty()) return false;
  if (b == std::string::npos) return true;
  size_t e = s.find(']', b);
  if (e == std::string::npos) return false;
  std::string inner = s.substr(b + 1, e - b - 1);
  size_t pos = 0;
  // Runs at least once, so "@KIND[]" and a trailing comma are refused for lack of an '='.
  while (pos <= inner.size()) {
    size_t c = inner.find(',', pos);
    if (c == std::string::npos) c = inner.size();
    std::string kv = inner.substr(pos, c - pos);
    size_t eq = kv.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    // Split at the first '=', so a value may be empty or hold further '=' signs.
    t.fields.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    pos = c + 1;
    if (c == inner.size()) break;
  }
  return true;
}

}  // namespace eng
