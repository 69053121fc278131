// Command-line options of the program and of its headless driver.
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "engine/app.h"

namespace eng {

namespace {

// The whole string must be a decimal number: "12" passes, "12x" fails because strtoll stops at the
// x and *end is not the closing zero. v may have been changed even when the result is false.
bool to_ll(const std::string& s, long long& v) {
  // Needed because strtoll leaves end on the closing zero of an empty string, which would pass as
  // 0.
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtoll(s.c_str(), &end, 10);
  return end && *end == 0;
}

// Same whole-string rule as to_ll. strtod also takes exponents, "inf" and "nan", so range checks
// are left to the caller.
bool to_double(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end && *end == 0;
}

}  // namespace

// Works left to right and writes straight into o, so a repeated option keeps its last value. The
// first bad argument ends the parse with a reason in err; options before it stay applied.
bool parse_options(int argc, char** argv, Options& o, std::string& err) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the value, even one that starts with dashes, and moves i past it
    // so the loop does not read it as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        err = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    if (a == "--headless") o.headless = true;
    else if (a == "--realtime") o.realtime = true;
    else if (a == "--http-wait") o.http_wait = true;
    else if (a == "--offline") o.offline = true;
    else if (a == "--quiet") o.quiet = true;
    else if (a == "--frames") {
      // The comma expression sets err and yields false, replacing the text value() may have left
      // there.
      if (!value(v) || !to_ll(v, o.frames) || o.frames < 0) return err = "--frames takes a whole number", false;
    } else if (a == "--seed") {
      if (!value(v) || !to_ll(v, n)) return err = "--seed takes a whole number", false;
      o.has_seed = true;
      // A negative seed wraps round: -1 becomes 18446744073709551615.
      o.seed = static_cast<unsigned long long>(n);
    } else if (a == "--scene") {
      if (!value(o.scene)) return false;
    } else if (a == "--os") {
      if (!value(o.os)) return false;
      if (o.os != "desktop" && o.os != "android" && o.os != "ios") return err = "--os takes desktop, android or ios", false;
    } else if (a == "--display") {
      if (!value(v)) return false;
      // "1280x720" splits at index 4 into "1280" and "720"; "1280x" fails on its empty second
      // half.
      size_t x = v.find('x');
      long long w = 0, h = 0;
      if (x == std::string::npos || !to_ll(v.substr(0, x), w) || !to_ll(v.substr(x + 1), h) || w <= 0 || h <= 0 ||
          w > 20000 || h > 20000)
        return err = "--display takes WxH", false;
      o.display_w = int(w);
      o.display_h = int(h);
    } else if (a == "--device-class") {
      if (!value(v) || !to_ll(v, n)) return err = "--device-class takes a number", false;
      o.device_class = int(n);
    } else if (a == "--lang") {
      if (!value(o.lang)) return false;
    } else if (a == "--storage") {
      if (!value(o.storage)) return false;
    } else if (a == "--script") {
      if (!value(o.script)) return false;
    } else if (a == "--dump-state") {
      if (!value(o.dump_state)) return false;
    } else if (a == "--http-timeout") {
      // Written as !(x > 0) rather than x <= 0 so that "nan" is refused too.
      if (!value(v) || !to_double(v, o.http_timeout) || !(o.http_timeout > 0))
        return err = "--http-timeout takes seconds", false;
    } else if (a == "--leaderboard-url") {
      if (!value(o.leaderboard_url)) return false;
      o.has_leaderboard_url = true;
    } else if (a == "--maker-url") {
      if (!value(o.maker_url)) return false;
      o.has_maker_url = true;
    } else if (a == "--render-budget") {
      if (!value(v) || !to_ll(v, n) || n < 1 || n > 4096) return err = "--render-budget takes megabytes, 1 to 4096", false;
      o.render_budget_mb = int(n);
    } else if (a == "--draw-every") {
      if (!value(v) || !to_ll(v, n) || n < 1) return err = "--draw-every takes a whole number above 0", false;
      o.draw_every = int(n);
    } else {
      err = "unknown option " + a;
      return false;
    }
  }
  return true;
}

// A given storage path is used as it stands, without folder added. An environment variable that is
// set but empty counts as unset. The loop starts at 1 to skip a leading slash: "/a/b" makes "/a",
// then "/a/b".
std::string storage_dir(const Options& o, const std::string& folder) {
  std::string dir = o.storage;
  if (dir.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg) dir = std::string(xdg) + "/" + folder;
    else dir = std::string(home && *home ? home : "/tmp") + "/.local/share/" + folder;
  }
  // Make every missing folder on the way; failures show later as failed writes, never as a stop.
  for (size_t p = 1; p <= dir.size(); ++p)
    if (p == dir.size() || dir[p] == '/') ::mkdir(dir.substr(0, p).c_str(), 0755);
  return dir;
}

}  // namespace eng
