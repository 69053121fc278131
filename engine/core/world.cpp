// The frame loop and instance bookkeeping; the order of a frame is the table in world.h.
#include "engine/core/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/audio.h"
#include "engine/render/gfx.h"
#include "engine/platform/device.h"
#include "engine/net/http.h"
#include "engine/platform/keyboard.h"
#include "engine/core/log.h"

namespace eng {

// Runs a world of owned instances one frame at a time. frame() counts alarms down, hands out
// answers and input, runs due alarms and steps, draws if asked, and only then erases the dead and
// changes scene or restarts. Handlers can therefore make or destroy instances inside a loop:
// destroy() only marks, and new ones go to the end of list_. Ids grow with creation, which keeps
// list_ sorted for the binary searches, and list_version_ tells find_kind when its cached lists
// need rebuilding.
bool Instance::is(const KindInfo& k) const {
  // Kinds are compared by address, so each needs a single KindInfo. kind() is asked directly until
  // adopt() has set kind_.
  for (const KindInfo* p = kind_ ? kind_ : &kind(); p; p = p->base)
    if (p == &k) return true;
  return false;
}

void Instance::destroy() {
  if (world_) world_->destroy(this);
}

bool Instance::hit(double px, double py) const {
  if (sprite < 0 || !world_) return false;
  const ImageDesc* d = world_->gfx().image_desc(sprite);
  if (!d) return false;
  // Half sizes, because x and y are the image's middle; a negative scale counts by its size alone.
  double hw = d->width * std::fabs(image_xscale) / 2, hh = d->height * std::fabs(image_yscale) / 2;
  // A scale of zero leaves nothing to hit and would make the disc test divide by zero.
  if (hw <= 0 || hh <= 0) return false;
  // Into the image's own frame: undo the counterclockwise turn (screen y grows downward).
  double a = image_angle * M_PI / 180.0;
  double dx = px - x, dy = py - y;
  // With an angle of 90, a point 10 above the middle (dy = -10) gives lx = 10: the image's right
  // side now points up.
  double lx = dx * std::cos(a) - dy * std::sin(a);
  double ly = dx * std::sin(a) + dy * std::cos(a);
  if (d->disc) return (lx * lx) / (hw * hw) + (ly * ly) / (hh * hh) <= 1.0;
  return std::fabs(lx) <= hw && std::fabs(ly) <= hh;
}

World::World(const Services& s) : s_(s) {}

World::~World() {
  // Program end: instances go without removal handlers; destructors free what they hold.
  list_.clear();
}

void World::debug(std::string_view line) const {
  if (s_.log) s_.log->line(line);
}

int World::add_scene(SceneDesc d) {
  scenes_.push_back(std::move(d));
  return int(scenes_.size()) - 1;
}

int World::scene_index(const std::string& name) const {
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return int(i);
  return -1;
}

void World::goto_scene(int n) {
  // Only notes the wish: frame() changes scene at its end, the last valid request wins, and an
  // index out of range is ignored.
  if (n >= 0 && n < scene_count()) next_scene_ = n;
}

void World::restart_scene() { next_scene_ = scene_; }

void World::start(int first_scene) {
  // The index is not checked here, so at least one scene must have been added and first_scene must
  // name one.
  scene_ = first_scene;
  next_scene_ = -1;
  background_ = scenes_[size_t(scene_)].background;
  show_background_ = scenes_[size_t(scene_)].show_background;
  if (scenes_[size_t(scene_)].create_content) scenes_[size_t(scene_)].create_content(*this);
  // The size is read again on each pass, so an instance made by a handler here is told too;
  // change_scene fixes the count beforehand.
  for (size_t i = 0; i < list_.size(); ++i)
    if (!list_[i]->dead_) list_[i]->on_scene_start();
}

void World::adopt(std::unique_ptr<Instance> up, double x, double y) {
  up->world_ = this;
  up->id_ = next_id_++;
  up->kind_ = &up->kind();
  ++list_version_;
  up->x = x;
  up->y = y;
  list_.push_back(std::move(up));
}

void World::destroy(Instance* inst) {
  // The mark is set before on_destroy runs, so a handler that destroys the same instance again
  // returns here and the handler runs once.
  if (!inst || inst->dead_) return;
  inst->dead_ = true;
  any_dead_ = true;
  if (modal_ == inst->id_) modal_ = -1;
  inst->on_destroy();
}

const std::vector<Instance*>& World::find_kind(const KindInfo& k) const {
  KindList* l = last_kind_;
  if (!l || l->kind != &k) {
    l = nullptr;
    for (const auto& e : kinds_)
      if (e->kind == &k) {
        l = e.get();
        break;
      }
    if (!l) {
      // Each list sits behind its own pointer, so a reference returned earlier survives the growth
      // of kinds_, though its items are refilled once the version has moved.
      kinds_.push_back(std::make_unique<KindList>());
      l = kinds_.back().get();
      l->kind = &k;
    }
    last_kind_ = l;
  }
  // The version moves when instances are added or erased, not when one is marked dead.
  if (l->version != list_version_) {
    l->version = list_version_;
    l->items.clear();
    for (const auto& p : list_)
      if (!p->dead_ && p->is(k)) l->items.push_back(p.get());
  }
  return l->items;
}

size_t World::index_after(int id) const {
  // Gives the position of the first instance with a greater id, whether or not id itself is still
  // listed: with ids 2, 5, 9, both 5 and 6 give 2.
  return size_t(std::upper_bound(list_.begin(), list_.end(), id,
                                 [](int want, const std::unique_ptr<Instance>& p) { return want < p->id_; }) -
                list_.begin());
}

Instance* World::find(int id) const {
  // Instances are appended as they are made and ids only grow, so the list is in id order.
  const auto it = std::lower_bound(list_.begin(), list_.end(), id,
                                   [](const std::unique_ptr<Instance>& p, int want) { return p->id_ < want; });
  if (it == list_.end() || (*it)->id_ != id) return nullptr;
  return (*it)->dead_ ? nullptr : it->get();
}

int World::instance_count() const {
  int n = 0;
  for (const auto& p : list_)
    if (!p->dead_) ++n;
  return n;
}

std::vector<Instance*> World::live() const {
  std::vector<Instance*> v;
  for (const auto& p : list_)
    if (!p->dead_) v.push_back(p.get());
  return v;
}

Instance* World::modal() const { return modal_ < 0 ? nullptr : find(modal_); }

int World::http_get(Instance* from, const std::string& url) {
  int id = s_.http->get(url);
  // The owner is kept as an id, not a pointer, so an answer that arrives after the instance has
  // gone finds nobody and is dropped.
  http_owner_.emplace_back(id, from ? from->id_ : -1);
  return id;
}

int World::http_post(Instance* from, const std::string& url, const std::string& body) {
  int id = s_.http->post_form(url, body);
  http_owner_.emplace_back(id, from ? from->id_ : -1);
  return id;
}

void World::post_async(int instance_id, AsyncMessage m) { async_.emplace_back(instance_id, std::move(m)); }

void World::frame(const std::vector<InputEvent>& input, bool draw) {
  ++frame_;
  count_down_alarms();
  deliver_async();
  if (input_tap) {
    // The tap works on a copy, so the caller's list stays as it was.
    tapped_ = input;
    input_tap(*this, tapped_);
    deliver_input(tapped_);
  } else {
    deliver_input(input);
  }
  run_alarms();
  run_steps();
  if (draw) run_draw();
  if (s_.audio) s_.audio->tick(1.0 / frame_rate);
  sweep();
  // A restart wins over a scene change asked for in the same frame; do_restart drops that request.
  if (restarting_) {
    do_restart();
  } else if (next_scene_ >= 0) {
    change_scene();
  }
}

void World::deliver_async() {
  static thread_local std::vector<HttpAnswer> answers;
  answers.clear();
  if (s_.http) s_.http->poll(answers, http_wait && s_.http->outstanding() > 0);
  for (auto& a : answers) {
    auto it = std::find_if(http_owner_.begin(), http_owner_.end(), [&](auto& p) { return p.first == a.id; });
    if (it == http_owner_.end()) continue;
    int owner = it->second;
    // Erased before the handler runs, because on_http may start another request and so grow
    // http_owner_.
    http_owner_.erase(it);
    if (Instance* inst = find(owner)) inst->on_http(a);
  }
  if (!async_.empty()) {
    // Moved out first, so a message posted by one of these handlers waits for the next frame
    // instead of growing the list being read.
    auto msgs = std::move(async_);
    async_.clear();
    for (auto& [id, m] : msgs)
      if (Instance* inst = find(id)) inst->on_async(m);
  }
}

void World::deliver_input(const std::vector<InputEvent>& input) {
  // These flags describe one frame only; a press and a release in the same frame leave both true
  // and held false.
  pointer_.pressed = pointer_.released = false;
  wheel_ = 0;
  for (const InputEvent& e : input) {
    const double sx = view.x + e.x, sy = view.y + e.y;
    // Looked up again for each event, since the handler of an earlier one may have opened or
    // closed the modal instance.
    Instance* m = modal();
    switch (e.type) {
      case InputType::Press:
      case InputType::Move:
      case InputType::Release: {
        pointer_.x = sx;
        pointer_.y = sy;
        // Scales view units to window units: e.x 100 in a view 400 wide shown in a window 800 wide
        // gives 200. The max keeps an empty view from dividing by zero.
        pointer_.display_x = e.x * (s_.gfx ? s_.gfx->window_width() / std::max(1.0, view.w) : 1.0);
        pointer_.display_y = e.y * (s_.gfx ? s_.gfx->window_height() / std::max(1.0, view.h) : 1.0);
        if (e.type == InputType::Move) break;
        if (e.type == InputType::Press) {
          pointer_.held = pointer_.pressed = true;
        } else {
          pointer_.held = false;
          pointer_.released = true;
        }
        if (m) {
          // The modal instance gets presses and releases alone and without a hit test, so it must
          // judge for itself whether the point lies inside it.
          if (e.type == InputType::Press) m->on_press(sx, sy); else { m->on_release(sx, sy); m->on_global_release(sx, sy); }
          break;
        }
        // The count is fixed so that instances made by a handler miss this event, and the loop
        // goes by index because adding one may move the list's storage.
        size_t n = list_.size();
        for (size_t i = 0; i < n; ++i) {
          Instance* p = list_[i].get();
          if (p->dead_ || !p->hit(sx, sy)) continue;
          if (e.type == InputType::Press) p->on_press(sx, sy); else p->on_release(sx, sy);
        }
        if (e.type == InputType::Release) {
          // Counted afresh, so instances made by the on_release handlers do hear the global
          // release.
          n = list_.size();
          for (size_t i = 0; i < n; ++i)
            if (!list_[i]->dead_) list_[i]->on_global_release(sx, sy);
        }
        break;
      }
      case InputType::KeyDown:
      case InputType::KeyUp: {
        if (s_.keyboard && s_.keyboard->visible()) {
          // The text box owns the keyboard: keys edit its text and reach nobody else.
          if (e.type == InputType::KeyDown) {
            if (e.key == Key::Backspace) s_.keyboard->backspace();
            else if (e.key == Key::Enter) s_.keyboard->press_return();
          }
          break;
        }
        // A closed field under the focus ring: the key's text follows as a Text event and opens the field.
        if (s_.keyboard && s_.keyboard->field() >= 0 && key_types(e.key)) break;
        Key k = e.key;
        if (s_.device && s_.device->caps.back_keys && (k == Key::Escape || k == Key::Backspace))
          k = Key::Back;
        if (m) {
          if (e.type == InputType::KeyDown) m->on_key_press(k); else m->on_key_release(k);
          break;
        }
        size_t n = list_.size();
        for (size_t i = 0; i < n; ++i) {
          Instance* p = list_[i].get();
          if (p->dead_) continue;
          if (e.type == InputType::KeyDown) p->on_key_press(k); else p->on_key_release(k);
        }
        break;
      }
      case InputType::Wheel: {
        wheel_ += e.steps;
        size_t n = list_.size();
        // Unlike presses and keys, the wheel reaches every live instance even while a modal one is
        // open.
        for (size_t i = 0; i < n; ++i)
          if (!list_[i]->dead_) list_[i]->on_wheel(e.steps);
        break;
      }
      case InputType::Text:
        if (s_.keyboard) s_.keyboard->type(e.text);
        break;
    }
  }
}

namespace {
constexpr std::array<int, 12> kAlarmsOff{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// The memcmp below reads this many bytes of both arrays, so a change in the number of alarms must
// be made here too.
static_assert(sizeof kAlarmsOff == sizeof Instance::alarm);
}  // namespace

// Counting down before the answers and the input are handed out keeps an alarm they set from losing a frame.
void World::count_down_alarms() {
  for (const auto& p : list_) {
    if (p->dead_) continue;
    // Most instances have every alarm off (-1): one comparison of the whole array tells.
    if (std::memcmp(p->alarm.data(), kAlarmsOff.data(), sizeof kAlarmsOff) == 0) continue;
    // An alarm set to 2 in a step falls to 1 in the next frame and to 0 in the one after, where
    // its bit is set and run_alarms fires it.
    for (size_t a = 0; a < p->alarm.size(); ++a)
      if (p->alarm[a] > 0 && --p->alarm[a] == 0) p->alarms_due_ |= uint16_t(1u << a);
  }
}

void World::run_alarms() {
  size_t n = list_.size();
  for (size_t i = 0; i < n; ++i) {
    Instance* p = list_[i].get();
    if (!p->alarms_due_) continue;
    for (int a = 0; a < int(p->alarm.size()); ++a) {
      // An earlier alarm's handler may have destroyed this instance, which cancels the rest.
      if (p->dead_) break;
      const uint16_t bit = uint16_t(1u << a);
      if (!(p->alarms_due_ & bit)) continue;
      p->alarms_due_ &= uint16_t(~bit);
      // Set again (or off) since it came due: the new setting counts from here.
      if (p->alarm[size_t(a)] != 0) continue;
      // Switched off before the handler runs, so that on_alarm can set the same alarm again.
      p->alarm[size_t(a)] = -1;
      p->on_alarm(a);
    }
  }
}

void World::run_steps() {
  size_t n = list_.size();  // instances made during the updates get their first update next frame
  for (size_t i = 0; i < n; ++i) {
    Instance* p = list_[i].get();
    if (!p->dead_) p->on_step();
  }
}

void World::run_draw() {
  draw_order_.clear();
  for (const auto& p : list_)
    if (!p->dead_ && p->visible) draw_order_.push_back(p.get());
  // A stable insertion sort: a frame holds a few dozen instances, mostly in order already, and unlike
  // std::stable_sort it needs no buffer, so drawing allocates nothing in steady state.
  for (size_t i = 1; i < draw_order_.size(); ++i) {
    Instance* v = draw_order_[i];
    size_t j = i;
    // Greater depth is drawn first, so depths 0, 10, 5 are drawn as 10, 5, 0 and the lowest ends
    // on top. The strict comparison keeps equal depths in creation order.
    while (j > 0 && draw_order_[j - 1]->depth < v->depth) {
      draw_order_[j] = draw_order_[j - 1];
      --j;
    }
    draw_order_[j] = v;
  }
  if (s_.gfx) {
    s_.gfx->set_camera(view.x, view.y);
    s_.gfx->begin_frame(background_, show_background_);
  }
  for (size_t i = 0; i < draw_order_.size(); ++i)
    if (!draw_order_[i]->dead_) draw_order_[i]->on_draw();
  if (s_.gfx) s_.gfx->end_frame();
}

void World::sweep() {
  if (!any_dead_) return;
  any_dead_ = false;
  ++list_version_;
  // remove_if keeps the order of those that stay, so the list remains sorted by id.
  list_.erase(std::remove_if(list_.begin(), list_.end(), [](const auto& p) { return p->dead_; }), list_.end());
}

void World::change_scene() {
  int n = next_scene_;
  // Cleared before the new scene is built, so a goto_scene made by its content or start handlers
  // holds for the next frame's end.
  next_scene_ = -1;
  for (auto& p : list_)
    if (!p->persistent) p->dead_ = true;  // dropped without their removal handler
  list_.erase(std::remove_if(list_.begin(), list_.end(), [](const auto& p) { return p->dead_; }), list_.end());
  ++list_version_;
  // The modal instance may have gone with the old scene; a persistent one stays modal.
  if (modal_ >= 0 && !find(modal_)) modal_ = -1;
  scene_ = n;
  background_ = scenes_[size_t(n)].background;
  show_background_ = scenes_[size_t(n)].show_background;
  if (scenes_[size_t(n)].create_content) scenes_[size_t(n)].create_content(*this);
  size_t cnt = list_.size();
  for (size_t i = 0; i < cnt; ++i)
    if (!list_[i]->dead_) list_[i]->on_scene_start();
}

void World::do_restart() {
  restarting_ = false;
  next_scene_ = -1;
  // Everything goes, persistent instances included, without on_destroy. next_id_ is not reset, so
  // an old id cannot name a new instance.
  list_.clear();
  ++list_version_;
  http_owner_.clear();
  async_.clear();
  modal_ = -1;
  if (s_.http) s_.http->cancel_all();
  if (s_.audio) s_.audio->stop_all();
  // Runs while the world is empty, before the first scene is built.
  if (on_restart) on_restart(*this);
  start(0);
}

}  // namespace eng
