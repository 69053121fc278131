// fontconfig's match for a family and style, kept only when the family is the one asked for.
#include "engine/render/font_lookup.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <mutex>
#include <thread>

namespace eng {

namespace {

std::string match_one(FcConfig* config, const FontQuery& q) {
  if (q.family.empty()) return {};
  FcPattern* pat = FcPatternCreate();
  if (!pat) return {};
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(q.family.c_str()));
  if (!q.style.empty()) FcPatternAddString(pat, FC_STYLE, reinterpret_cast<const FcChar8*>(q.style.c_str()));
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return {};
  std::string file;
  bool same_family = false;
  FcChar8* s = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &s) == FcResultMatch; ++i)
    if (strcasecmp(reinterpret_cast<const char*>(s), q.family.c_str()) == 0) same_family = true;
  if (same_family && FcPatternGetString(match, FC_FILE, 0, &s) == FcResultMatch) file = reinterpret_cast<const char*>(s);
  FcPatternDestroy(match);
  return file;
}

// The configuration prepare_font_lookup reads ahead; one that is never taken is released when the program ends.
class ReadAhead {
 public:
  ~ReadAhead() {
    if (FcConfig* c = take()) FcConfigDestroy(c);
  }
  void start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!reader_.joinable() && !config_) reader_ = std::thread([this] { config_ = FcInitLoadConfigAndFonts(); });
  }
  // The configuration read ahead (waiting for it), or nullptr when none was started.
  FcConfig* take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (reader_.joinable()) reader_.join();
    FcConfig* c = config_;
    config_ = nullptr;
    return c;
  }

 private:
  std::mutex mutex_;
  std::thread reader_;
  FcConfig* config_ = nullptr;
};

ReadAhead& read_ahead() {
  static ReadAhead r;
  return r;
}

}  // namespace

void prepare_font_lookup() { read_ahead().start(); }

std::vector<std::string> find_font_files(const std::vector<FontQuery>& queries) {
  std::vector<std::string> out(queries.size());
  // A configuration of our own, destroyed here: fontconfig's shared one would live until the program ends.
  FcConfig* config = read_ahead().take();
  if (!config) config = FcInitLoadConfigAndFonts();
  if (!config) return out;
  for (size_t i = 0; i < queries.size(); ++i) out[i] = match_one(config, queries[i]);
  FcConfigDestroy(config);
  return out;
}

}  // namespace eng
