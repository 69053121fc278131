// The end page's place of the result among everyone's: today, this week and all time, from the service.
#include "scores/end_rank.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/net/http.h"
#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "kit/draw_primitives.h"
#include "base/assets.h"
#include "base/messages.h"
#include "scores/hiscores.h"
#include "scores/leaderboard.h"
#include "scores/state.h"
#include "puzzle/state.h"

namespace tx {

namespace {

const char* const kSpanNames[end_rank::kSpans] = {"day", "week", "all"};

// Replaces "%1" and "%2" in a catalogue pattern.
std::string fill(std::string pattern, const std::string& a, const std::string& b) {
  for (const auto& [mark, value] : {std::pair<const char*, const std::string*>{"%1", &a}, {"%2", &b}}) {
    const size_t at = pattern.find(mark);
    if (at != std::string::npos) pattern.replace(at, 2, *value);
  }
  return pattern;
}

}  // namespace

std::string grouped_number(long long n, const std::string& separator) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), separator);
  return (n < 0 ? "-" : "") + digits;
}

std::string rank_line(eng::World& w, int span, const std::string& answer) {
  const auto j = nlohmann::json::parse(answer, nullptr, false);
  if (!j.is_object() || !j.contains("rank") || !j.contains("of") || !j["rank"].is_number_integer() ||
      !j["of"].is_number_integer()) {
    return {};
  }
  // The answer counts the results stored so far; this one, ranked as if stored now, is one more.
  const long long rank = j["rank"].get<long long>(), of = j["of"].get<long long>() + 1;
  const std::string& sep = msg(w, Msg::thousands_separator);
  return fill(msg(w, Msg::rank_today + span), grouped_number(rank, sep), grouped_number(of, sep));
}

void end_rank::on_create() {
  eng::World& w = world();
  const puzzle::State& ps = puzzle::state(world());
  const scores::State& ss = scores::state(world());
  const std::string base = leaderboard_base(w);
  if (base.empty() || !w.device().network) return;
  const long long score = static_cast<long long>(std::floor(ps.score));
  for (int s = 0; s < kSpans; ++s) {
    std::string target = base + "/tollix/rank.php?tb=";
    if (ss.daily_deal != 0) {
      // One table per deal: the other spans have nothing to say about it.
      if (s > 0) break;
      target += "3&deal=" + std::to_string(static_cast<long long>(ss.daily_deal));
    } else {
      target += std::to_string(int(get_table_number(ps.game_mode))) + "&span=" + kSpanNames[s];
    }
    request[size_t(s)] = w.http_get(this, target + "&score=" + std::to_string(score));
  }
}

void end_rank::on_http(const eng::HttpAnswer& a) {
  for (int s = 0; s < kSpans; ++s) {
    if (a.id != request[size_t(s)]) continue;
    request[size_t(s)] = -1;
    if (a.status == 0) line[size_t(s)] = rank_line(world(), scores::state(world()).daily_deal != 0 ? 3 : s, a.result);
  }
}

void end_rank::on_draw() {
  eng::World& w = world();
  eng::Gfx& gr = gfx();
  const eng::View& v = w.view;
  // Under the panel (400 high, centred 25 px above the middle), clear of its title and the name box inside it,
  // one under another between the page's corner buttons; tighter where the view is wider than tall.
  const bool wide = v.w > v.h;
  const double top = v.y + v.h / 2 - 25 + 200 + (wide ? 10 : 24);
  const double step = wide ? 38 : 44;
  gr.set_font(fnt_coolvetica);
  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Top);
  int shown = 0;
  for (int s = 0; s < kSpans; ++s) {
    if (line[size_t(s)].empty()) continue;
    draw_text_shadow(gr, v.x + v.w / 2, top + step * shown, line[size_t(s)], 2, 2, g().c_foreground,
                     g().c_background);
    ++shown;
  }
}

void end_rank::dump_fields(nlohmann::json& out) const { ENG_DUMP(out, request, line); }

}  // namespace tx
