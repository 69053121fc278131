// Base of every object kind: position, depth, timers, touch area and the event handlers the world calls.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/dump_fields.h"
#include "engine/core/types.h"

namespace eng {

class World;
struct HttpAnswer;

// A kind's identity and its base kind, so queries by kind include derived kinds.
struct KindInfo {
  const char* name;
  const KindInfo* base;
};

// A kind that is a row of a table rather than a class of its own: one class T draws and handles every row, and
// each row is the kind its instances report (in dumps, scripts and queries: World::first(row) finds that row's
// instances, as T). A family's rows derive from this with the fields that tell them apart.
template <class T>
struct RowKind : KindInfo {
  RowKind(const char* name) : KindInfo{name, &T::kind_info()} {}  // implicit: a row is written {"name", ...}
};

// An asynchronous message from a platform service (ad service answers and the like): a small map.
struct AsyncMessage {
  std::string source;  // e.g. "ads"
  nlohmann::json data;
};

class Instance {
 public:
  static const KindInfo& kind_info() {
    static const KindInfo k{"instance", nullptr};
    return k;
  }
  virtual const KindInfo& kind() const { return kind_info(); }
  bool is(const KindInfo& k) const;
  template <class T>
  bool is() const {
    return is(T::kind_info());
  }

  virtual ~Instance() = default;

  // Handlers. Creation runs inside World::create, so the creator can overwrite fields right after.
  virtual void on_create() {}
  virtual void on_step() {}
  virtual void on_draw() {}
  virtual void on_destroy() {}  // only when removed on purpose
  virtual void on_alarm(int /*n*/) {}
  virtual void on_press(double /*x*/, double /*y*/) {}    // touch pressed on the instance's image area
  virtual void on_release(double /*x*/, double /*y*/) {}  // touch released on the instance's image area
  virtual void on_global_release(double /*x*/, double /*y*/) {}
  virtual void on_key_press(Key /*k*/) {}
  virtual void on_key_release(Key /*k*/) {}
  virtual void on_wheel(int /*steps*/) {}  // positive: down
  virtual void on_scene_start() {}
  virtual void on_http(const HttpAnswer& /*a*/) {}
  virtual void on_async(const AsyncMessage& /*m*/) {}
  // Its own fields, for the state dump and the script's targets.
  virtual void dump_fields(nlohmann::json& /*out*/) const {}

  // Whether the point (scene coordinates) lies in the image area at the current scale and angle.
  bool hit(double px, double py) const;
  void destroy();
  bool alive() const { return !dead_; }
  World& world() const { return *world_; }
  int id() const { return id_; }

  double x = 0, y = 0;
  int depth = 0;
  bool persistent = false;
  bool visible = true;
  int sprite = -1;  // image whose area takes touches; -1: none
  double image_xscale = 1, image_yscale = 1, image_angle = 0;
  std::array<int, 12> alarm{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

 private:
  friend class World;
  World* world_ = nullptr;
  int id_ = -1;
  bool dead_ = false;
  const KindInfo* kind_ = nullptr;  // kind() as the world adopted it, asked without a virtual call
  uint16_t alarms_due_ = 0;  // one bit per alarm that reached 0 as this frame began
  static_assert(std::tuple_size_v<decltype(alarm)> <= 16);
};

}  // namespace eng

#define ENG_KIND_INFO_(NAME, BASE)                                \
 public:                                                          \
  static const ::eng::KindInfo& kind_info() {                     \
    static const ::eng::KindInfo k{#NAME, &BASE::kind_info()};    \
    return k;                                                     \
  }

// Declares a kind named NAME built on BASE (an Instance-derived class).
#define ENG_KIND(NAME, BASE) \
  ENG_KIND_INFO_(NAME, BASE) \
  const ::eng::KindInfo& kind() const override { return kind_info(); }

// Declares NAME, built on BASE, as the class of a family of rows (see RowKind): its instances report the kind of the
// row they were made with, held in the member `row`; queries for NAME itself find every row's instances.
#define ENG_ROW_KIND(NAME, BASE) \
  ENG_KIND_INFO_(NAME, BASE)     \
  const ::eng::KindInfo& kind() const override { return row; }
