// Watching a recorded game: fetched, started as it was played, fed frame by frame, its inputs drawn over the field.
#include "scores/replay_watch.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/app.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/net/http.h"
#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "kit/sound.h"
#include "kit/transitions.h"
#include "puzzle/game_controller.h"
#include "base/assets.h"
#include "base/display.h"
#include "puzzle/game_record.h"
#include "base/menu_pages.h"
#include "base/messages.h"
#include "scores/leaderboard.h"
#include "scores/state.h"
#include "puzzle/state.h"

namespace tx {

namespace {

constexpr double kMarkFrames = 24;      // a touch's ring swells and fades in this many frames
constexpr double kLabelFrames = 60;     // a key's label stays this long
constexpr double kMessageFrames = 60 * 8;
// The label under the score board: whose game it is, and how to leave it.
constexpr double kBannerTop = 104, kBannerW = 330, kBannerH = 52;
// A replay whose inputs are done but whose game goes on is given this long to end before it is left.
constexpr uint32_t kGraceFrames = 60 * 10;

bool valid_id(const std::string& id) {
  return !id.empty() && id.size() <= 18 && id[0] != '0' &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string key_label(eng::Key k) {
  std::string s = eng::key_name(k);
  if (!s.empty()) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

std::string fill(std::string pattern, const std::string& a, const std::string& b) {
  for (const auto& [mark, value] : {std::pair<const char*, const std::string*>{"%1", &a}, {"%2", &b}}) {
    const size_t at = pattern.find(mark);
    if (at != std::string::npos) pattern.replace(at, 2, *value);
  }
  return pattern;
}

// The view the replay was played on: the display it names fitted as the game fits one, or else its own figures.
eng::View recorded_view(const replay::Replay& r) {
  for (const Bounds* b : {&kPortrait, &kLandscape}) {
    const eng::View v = fitted_view(r.display_w, r.display_h, r.handheld != 0, *b);
    if (std::lround(v.w * 2) == long(r.view_w2) && std::lround(v.h * 2) == long(r.view_h2)) return v;
  }
  return eng::View{0, 0, r.view_w2 / 2.0, r.view_h2 / 2.0};
}

bool on_main_page(eng::World& w) {
  const Globals& g = G(w);
  const std::string& s = w.scene_name();
  return (s == "rm_menu" || s == "rm_menu2") && w.pending_scene() < 0 && g.current_menu == double(kPageMain) &&
         truth(g.active) && w.count<class rt_fade_in>() == 0 && w.count<rt_fade_to>() == 0;
}

}  // namespace

void replay_watch::on_create() {
  eng::World& w = world();
  persistent = true;
  depth = -100000;  // over everything, the dialogs included
  const eng::Options* o = w.options;
  if (const std::string* v = o ? o->extra_value(kReplayOption) : nullptr) id = *v;
  if (const std::string* v = o ? o->extra_value(kReplayNameOption) : nullptr) name = *v;
  if (!valid_id(id)) return fail(int(Msg::replay_not_loaded), "no replay id given");
  const std::string base = leaderboard_base(w);
  if (base.empty() || !w.device().network) return fail(int(Msg::replay_not_loaded), "no leaderboard address or offline");
  request = w.http_get(this, base + "/tollix/replay/" + id);
  w.debug("Fetching replay " + id + ".");
}

void replay_watch::on_http(const eng::HttpAnswer& a) {
  if (a.id != request) return;
  request = -1;
  if (a.status != 0) {
    return fail(int(Msg::replay_not_loaded),
                "the service answered " + std::to_string(a.http_code) + " (" + std::to_string(a.status) + ")");
  }
  load(a.result);
}

bool replay_watch::load(const std::string& packed) {
  replay::Replay r;
  const std::string why = replay::decode(packed, r);
  if (!why.empty()) {
    // Of another version is what the player can do something about (a newer game); every other fault is damage.
    const bool other = why.find("rules") != std::string::npos || why.find("format") != std::string::npos;
    fail(int(other ? Msg::replay_not_loaded + 2 : Msg::replay_not_loaded + 1), why);
    return false;
  }
  if (r.mode > 3 || r.target < 2 || r.target > 99) {
    fail(int(Msg::replay_not_loaded + 1), "mode or target out of range");
    return false;
  }
  replay_ = std::move(r);
  feed_ = std::make_unique<ReplayFeed>(replay_);
  frames = replay_.frames;
  phase = kReady;
  world().debug("Replay " + id + " loaded: " + std::to_string(replay_.frames) + " frames, " +
                std::to_string(replay_.inputs.size()) + " inputs.");
  return true;
}

void replay_watch::fail(int message, const std::string& why) {
  eng::World& w = world();
  restore();
  request = -1;  // an answer still on its way changes nothing now
  phase = kFailed;
  failure = msg(w, message);
  reason = why;
  message_time = kMessageFrames;
  feed_.reset();
  w.debug("The replay cannot be played: " + why + ".");
}

// The game as it was started: the player's own choices kept aside until the watch is over.
void replay_watch::start() {
  eng::World& w = world();
  Globals& g = this->g();
  puzzle::State& ps = puzzle::state(world());
  saved_ = true;
  mode_ = ps.game_mode;
  target_ = ps.value_to_reach;
  games_ = g.games_played;
  scores::State& ss = scores::state(w);
  daily_ = ss.daily_deal;
  practice_ = ss.daily_practice;
  live_paused_ = w.device().paused;
  fed_paused_ = false;
  w.random().force_game_seed(replay_.seed);
  hold_view(w, recorded_view(replay_));
  stop_sound(w, int(g.music), true);
  if (leaving_menu) leaving_menu(w);
  ps.game_mode = replay_.mode;
  ps.value_to_reach = replay_.target;
  g.games_played = replay_.games_played;
  ss.daily_deal = 0;
  ss.daily_practice = 0;
  ps.extra_data = 0;
  phase = kStarting;
  // Straight to the field, as the service's player starts it: a fade over its first frames would hold back the
  // touches recorded in them.
  w.goto_scene(w.scene_index("rm_playground"));
}

void replay_watch::restore() {
  if (!saved_) return;
  saved_ = false;
  eng::World& w = world();
  Globals& g = this->g();
  puzzle::State& ps = puzzle::state(world());
  ps.game_mode = mode_;
  ps.value_to_reach = target_;
  g.games_played = games_;
  scores::state(w).daily_deal = daily_;
  scores::state(w).daily_practice = practice_;
  w.device().paused = live_paused_;
}

void replay_watch::leave() {
  eng::World& w = world();
  restore();
  release_view(w);
  destroy();
  menu_fade(w, kPageMain);
}

bool replay_watch::on_banner(double px, double py) const {
  const double mid = world().view.w / 2;
  return px >= mid - kBannerW / 2 && px <= mid + kBannerW / 2 && py >= kBannerTop && py <= kBannerTop + kBannerH;
}

void replay_watch::take_input(std::vector<eng::InputEvent>& input) {
  if (phase != kStarting && phase != kPlaying) return;
  eng::World& w = world();
  bool leaving = false;
  for (const eng::InputEvent& e : input) {
    if (e.type == eng::InputType::KeyDown && (e.key == eng::Key::Escape || e.key == eng::Key::Back)) leaving = true;
    if (e.type == eng::InputType::Press && on_banner(e.x, e.y)) leaving = true;
  }
  input.clear();  // the player's own inputs never reach the replayed game
  if (leaving) return leave();
  const GameRecord& rec = game_record(w);
  if (phase == kStarting) {
    const game* c = find_game(w);
    if (!c || !rec.recording || rec.game_id != c->id() || w.frame_number() < rec.start_frame) return;
    game_id_ = c->id();
    phase = kPlaying;
  }
  if (!rec.recording || rec.game_id != game_id_) {
    // The game is over: the end page is the player's again.
    phase = kEnded;
    score = puzzle::state(world()).score;
    w.device().paused = live_paused_;
    // Already on the end page's scene when the record saw the end: its view is the player's again now.
    if (w.scene_name() != "rm_playground") release_view(w);
    w.debug("Replay " + id + " ended with " + std::to_string(static_cast<long long>(score)) + " points.");
    return;
  }
  // The platform says when the page is hidden or shown again; the replay says when its game was.
  if (w.device().paused != fed_paused_) live_paused_ = w.device().paused;
  const uint32_t f = uint32_t(w.frame_number() - rec.start_frame);
  if (feed_->over(f)) {
    if (f > replay_.frames + kGraceFrames) {
      fail(int(Msg::replay_not_loaded + 1), "the game outlived its replay");
      release_view(w);
      menu_fade(w, kPageMain);
    }
    w.device().paused = live_paused_;
    return;
  }
  frame = f;
  const bool was_paused = fed_paused_;
  feed_->frame_inputs(f, input, fed_paused_);
  w.device().paused = fed_paused_;
  taps = feed_->taps();
  if (fed_paused_ != was_paused && fed_paused_) marks_.push_back({w.view.w / 2, w.view.h / 2, 0, msg(w, Msg::paused)});
  for (const eng::InputEvent& e : input) {
    switch (e.type) {
      case eng::InputType::Press:
        marks_.push_back({e.x, e.y, 0, ""});
        held_ = true;
        held_x_ = e.x;
        held_y_ = e.y;
        break;
      case eng::InputType::Move:
        held_x_ = e.x;
        held_y_ = e.y;
        break;
      case eng::InputType::Release: held_ = false; break;
      case eng::InputType::KeyDown:
        marks_.push_back({w.view.w / 2, kBannerTop + kBannerH + 40, 0, key_label(e.key)});
        break;
      default: break;
    }
  }
}

void replay_watch::on_step() {
  for (Mark& m : marks_) m.age += 1;
  marks_.erase(std::remove_if(marks_.begin(), marks_.end(),
                              [](const Mark& m) { return m.age > (m.label.empty() ? kMarkFrames : kLabelFrames); }),
               marks_.end());
  if (phase == kReady && on_main_page(world())) start();
  if (phase == kFailed) {
    message_time -= 1;
    if (message_time <= 0) destroy();
  }
}

void replay_watch::on_scene_start() {
  // The end page is the menu's: it is laid out on the player's own view again.
  if (phase == kEnded && world().scene_name() != "rm_playground") release_view(world());
}

void replay_watch::on_draw() {
  eng::World& w = world();
  eng::Gfx& gr = gfx();
  const Globals& gl = g();
  const double ox = w.view.x, oy = w.view.y, vw = w.view.w, vh = w.view.h;
  gr.set_halign(eng::HAlign::Center);
  gr.set_valign(eng::VAlign::Middle);
  if (phase == kFailed) {
    const double a = std::min(1.0, message_time / 30);
    gr.set_font(fnt_button);
    const double tw = std::min(vw - 40, gr.text_width(failure) + 40);
    const double th = gr.text_height(failure, -1, vw - 80) + 30;
    gr.set_colour(gl.c_scoreboard_b);
    gr.set_alpha(0.92 * a);
    // Above the main page's foot row of buttons.
    const double foot = vh - 250;
    gr.round_rect(ox + (vw - tw) / 2, oy + foot - th, ox + (vw + tw) / 2, oy + foot, 12);
    gr.set_colour(gl.c_scoreboard_f);
    gr.set_alpha(a);
    gr.text(ox + vw / 2, oy + foot - th / 2, failure, 1, 1, -1, vw - 80);
  } else if (phase == kStarting || phase == kPlaying) {
    for (const Mark& m : marks_) {
      if (!m.label.empty()) continue;
      const double t = m.age / kMarkFrames;
      gr.set_colour(gl.c_scoreboard_b);
      gr.set_alpha(0.85 * (1 - t));
      const double r = 18 + 42 * t;
      gr.ring(ox + m.x, oy + m.y, r - 6, r);
    }
    if (held_) {
      gr.set_colour(gl.c_scoreboard_b);
      gr.set_alpha(0.6);
      gr.circle(ox + held_x_, oy + held_y_, 12);
    }
    gr.set_font(fnt_button);
    for (const Mark& m : marks_) {
      if (m.label.empty()) continue;
      const double a = std::min(1.0, 2 * (1 - m.age / kLabelFrames));
      const double tw = gr.text_width(m.label) + 32;
      gr.set_colour(gl.c_background);
      gr.set_alpha(0.8 * a);
      gr.round_rect(ox + m.x - tw / 2, oy + m.y - 24, ox + m.x + tw / 2, oy + m.y + 24, 10);
      gr.set_colour(gl.c_foreground);
      gr.set_alpha(a);
      gr.text(ox + m.x, oy + m.y, m.label);
    }
    const double left = ox + vw / 2 - kBannerW / 2, top = oy + kBannerTop;
    gr.set_colour(gl.c_background);
    gr.set_alpha(0.85);
    gr.round_rect(left, top, left + kBannerW, top + kBannerH, 14);
    gr.set_colour(gl.c_scoreboard_b);
    gr.round_rect(left, top, left + kBannerW, top + kBannerH, 14, true);
    gr.set_colour(gl.c_foreground);
    gr.set_alpha(1);
    std::string title = msg(w, Msg::replay);
    if (!name.empty()) title += "  \xC2\xB7  " + name;
    gr.set_font(fnt_button);
    const double fit = std::min(1.0, (kBannerW - 20) / std::max(1.0, gr.text_width(title)));
    gr.text(ox + vw / 2, top + kBannerH * 0.36, title, fit, fit);
    gr.set_font(fnt_arial);
    const std::string& hint = msg(w, Msg::replay_leave);
    const double hfit = std::min(1.0, (kBannerW - 20) / std::max(1.0, gr.text_width(hint)));
    gr.text(ox + vw / 2, top + kBannerH * 0.78, hint, hfit, hfit);
  }
  gr.set_alpha(1);
  gr.set_valign(eng::VAlign::Top);
}

void replay_watch::dump_fields(nlohmann::json& out) const {
  ENG_DUMP(out, phase, id, name, request, failure, reason, message_time, frame, frames, taps, score);
}

void watch_or_record(eng::World& w, std::vector<eng::InputEvent>& input) {
  if (replay_watch* r = w.first<replay_watch>()) r->take_input(input);
  record_frame(w, input);
}

replay_watch* watched_replay(eng::World& w) {
  replay_watch* r = w.first<replay_watch>();
  return r && (r->phase == replay_watch::kStarting || r->phase == replay_watch::kPlaying ||
               r->phase == replay_watch::kEnded) ? r : nullptr;
}

std::string replay_result_text(eng::World& w, const replay_watch& r) {
  const std::string points = std::to_string(static_cast<long long>(std::floor(puzzle::state(w).score)));
  if (r.name.empty()) return msg(w, Msg::you_scored).empty() ? points : points + " " + msg(w, Msg::points);
  return fill(msg(w, Msg::replay_scored), r.name, points);
}

}  // namespace tx
