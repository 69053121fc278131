// The world: scenes, the instances of object kinds, and the fixed order in which a frame runs their events.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/instance.h"
#include "engine/core/state_parts.h"
#include "engine/core/types.h"

namespace eng {

class Gfx;
class Audio;
class Http;
class Log;
class Keyboard;
class Random;
class PlatformServices;
struct Device;
struct HttpAnswer;
struct Options;

// Frame order. One table, tested in tests/unit/world_test.cpp:
//
// | step | what runs                                                                                 |
// |------|-------------------------------------------------------------------------------------------|
// | 1    | asynchronous answers (HTTP, platform services) reach the instance that asked                |
// | 2    | input in arrival order: touch pressed on instances, released on instances then released    |
// |      | anywhere, keys (to the keyboard while it is shown), wheel; a modal instance takes them all  |
// | 3    | alarms, in creation order: those counted down to 0 as the frame began (before step 1) fire, |
// |      | so one set to N in any handler, step 1 and 2 included, fires in the N-th following frame    |
// | 4    | per-frame updates of the instances that existed when this step began                       |
// | 5    | drawing, sorted by depth (higher first, lower on top; equal depths in creation order)      |
// | 6    | sound time advances; removed instances are freed                                           |
// | 7    | a scene change asked for during the frame: non-persistent instances go (no removal          |
// |      | handler), the new scene's content is created, every instance gets its scene-start event     |
//
// Creation runs the creation handler at once. Removal takes the instance out of every query at once and runs
// its removal handler then; its memory is reclaimed in step 6.

struct SceneDesc {
  std::string name;
  double width = 640, height = 960;
  Colour background = rgb(0x000000);
  bool show_background = true;
  std::function<void(World&)> create_content;
};

struct View {
  double x = 0, y = 0, w = 640, h = 960;
};

enum class InputType { Press, Move, Release, KeyDown, KeyUp, Wheel, Text };
struct InputEvent {
  InputType type = InputType::Press;
  double x = 0, y = 0;  // view coordinates for touches
  Key key = Key::None;
  int steps = 0;
  std::string text;
};

// The pointer (touch 0 or the mouse) as the per-frame updates poll it.
struct Pointer {
  double x = 0, y = 0;  // scene coordinates
  double display_x = 0, display_y = 0;
  bool held = false, pressed = false, released = false;
};

struct Services {
  Gfx* gfx = nullptr;
  Audio* audio = nullptr;
  Http* http = nullptr;
  Log* log = nullptr;
  Keyboard* keyboard = nullptr;
  Random* random = nullptr;
  Device* device = nullptr;
  PlatformServices* platform = nullptr;
};

class World {
 public:
  explicit World(const Services& s);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  const Services& services() const { return s_; }
  Gfx& gfx() const { return *s_.gfx; }
  Audio& audio() const { return *s_.audio; }
  Http& http() const { return *s_.http; }
  Log& log() const { return *s_.log; }
  Keyboard& keyboard() const { return *s_.keyboard; }
  Random& random() const { return *s_.random; }
  Device& device() const { return *s_.device; }
  PlatformServices& platform() const { return *s_.platform; }
  void debug(std::string_view line) const;
  std::string storage_path(const std::string& file) const { return storage + "/" + file; }

  // Scenes, in scene order.
  int add_scene(SceneDesc d);
  int scene_count() const { return int(scenes_.size()); }
  SceneDesc& scene_desc(int n) { return scenes_.at(size_t(n)); }
  int scene() const { return scene_; }
  const std::string& scene_name() const { return scenes_.at(size_t(scene_)).name; }
  int scene_index(const std::string& name) const;  // -1 when none
  void goto_scene(int n);  // takes effect after this frame's drawing
  void restart_scene();
  int pending_scene() const { return next_scene_; }
  void start(int first_scene);  // enters the first scene at once
  void end_program() { ending_ = true; }
  bool ending() const { return ending_; }
  // Restarts the whole program from its first scene after this frame: instances dropped without removal handlers,
  // outstanding requests cancelled, then the restart hook (the game's fresh globals) runs.
  void restart_program() { restarting_ = true; }
  std::function<void(World&)> on_restart;

  View view;
  int frame_rate = 60;
  std::string storage;               // the storage area folder
  const Options* options = nullptr;  // as the program was started
  bool http_wait = false;            // each frame waits for every outstanding request (repeatable runs)
  StateParts state;                  // what the game keeps for itself, one part per layer; the engine only carries it
  // Sees each frame's input before it is delivered, and may change it (the game keeps a record of a game).
  std::function<void(World&, std::vector<InputEvent>&)> input_tap;
  long long frame_number() const { return frame_; }
  const Pointer& pointer() const { return pointer_; }
  int wheel_steps() const { return wheel_; }  // this frame's wheel steps

  // Instances. A kind with a table of rows (see RowKind) is made with its row: create<T>(x, y, row).
  template <class T, class... Args>
  T* create(double x, double y, Args&&... args) {
    auto up = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = up.get();
    adopt(std::move(up), x, y);
    raw->on_create();
    return raw;
  }
  void destroy(Instance* inst);
  // Queries by kind walk a list of that kind's instances kept while no instance is made or freed, so a frame in
  // which nothing is made asks no virtual question of every instance. Instances removed this frame are still
  // listed (their memory lives until step 6) and skipped as the full walk skips them.
  int count(const KindInfo& k) const {
    int n = 0;
    for (const Instance* p : of_kind(k))
      if (!p->dead_) ++n;
    return n;
  }
  Instance* first(const KindInfo& k) const {
    for (Instance* p : of_kind(k))
      if (!p->dead_) return p;
    return nullptr;
  }
  template <class T, class F>
  void each(const KindInfo& k, F&& f) const {
    const std::vector<Instance*>& v = of_kind(k);
    const long long made = list_version_;
    for (size_t i = 0; i < v.size(); ++i) {
      Instance* p = v[i];
      if (p->dead_) continue;
      const int id = p->id_;
      f(static_cast<T*>(p));
      // A handler made an instance: the rest of the walk, those just made included, goes by the whole list.
      if (list_version_ != made) {
        for (size_t j = index_after(id); j < list_.size(); ++j) {
          Instance* q = list_[j].get();
          if (!q->dead_ && q->is(k)) f(static_cast<T*>(q));
        }
        return;
      }
    }
  }
  template <class T>
  int count() const {
    return count(T::kind_info());
  }
  template <class T>
  T* first() const {
    return static_cast<T*>(first(T::kind_info()));
  }
  template <class T, class F>
  void each(F&& f) const {
    each<T>(T::kind_info(), std::forward<F>(f));
  }
  // The instances of one row of a family, as its class (count and find any kind: a row is one).
  template <class T>
  T* first(const RowKind<T>& row) const {
    return static_cast<T*>(first(static_cast<const KindInfo&>(row)));
  }
  template <class T, class F>
  void each(const RowKind<T>& row, F&& f) const {
    each<T>(static_cast<const KindInfo&>(row), std::forward<F>(f));
  }
  Instance* find(int id) const;
  // Changes whenever an instance is made or freed: what was gathered from the list under one value still holds.
  long long list_version() const { return list_version_; }
  int instance_count() const;
  std::vector<Instance*> live() const;  // for dumps and tests

  // Modal instance: while it lives it alone receives touches and keys.
  void set_modal(Instance* inst) { modal_ = inst ? inst->id_ : -1; }
  Instance* modal() const;

  // HTTP through the engine, answered to the instance that asked (dropped when it is gone).
  int http_get(Instance* from, const std::string& url);
  int http_post(Instance* from, const std::string& url, const std::string& body);
  // A platform service's asynchronous message to an instance (delivered in step 1 of the next frame).
  void post_async(int instance_id, AsyncMessage m);

  // One frame. Input events are those that arrive at the start of the frame.
  void frame(const std::vector<InputEvent>& input, bool draw);

 private:
  void adopt(std::unique_ptr<Instance> up, double x, double y);
  // The live instances of a kind (derived kinds included) in list order, as of the last change to the list.
  const std::vector<Instance*>& of_kind(const KindInfo& k) const {
    // The kind asked for last, unchanged since: every token asks for the controller in turn.
    if (last_kind_ && last_kind_->kind == &k && last_kind_->version == list_version_) return last_kind_->items;
    return find_kind(k);
  }
  const std::vector<Instance*>& find_kind(const KindInfo& k) const;
  size_t index_after(int id) const;  // the first list position with a greater id
  void deliver_async();
  void deliver_input(const std::vector<InputEvent>& input);
  void count_down_alarms();
  void run_alarms();
  void run_steps();
  void run_draw();
  void sweep();
  void change_scene();
  void do_restart();

  Services s_;
  std::vector<SceneDesc> scenes_;
  std::vector<std::unique_ptr<Instance>> list_;
  std::vector<Instance*> draw_order_;
  std::vector<std::pair<int, int>> http_owner_;  // request id -> instance id
  std::vector<std::pair<int, AsyncMessage>> async_;
  int scene_ = 0, next_scene_ = -1;
  Colour background_{};  // a running scene keeps the colour it started with
  bool show_background_ = true;
  bool ending_ = false, restarting_ = false;
  int next_id_ = 100000;
  int modal_ = -1;
  long long frame_ = 0;
  Pointer pointer_;
  int wheel_ = 0;
  std::vector<InputEvent> tapped_;
  bool any_dead_ = false;
  // Bumped whenever the list gains or frees an instance; a kind's list made under another value is made again.
  long long list_version_ = 0;
  struct KindList {
    const KindInfo* kind = nullptr;
    long long version = -1;
    std::vector<Instance*> items;
  };
  // Held by pointer so that a kind first asked for inside a walk leaves the walked list where it is. A frame asks
  // of a dozen kinds or so, often the same one many times over (every token for the controller).
  mutable std::vector<std::unique_ptr<KindList>> kinds_;
  mutable KindList* last_kind_ = nullptr;
};

}  // namespace eng
