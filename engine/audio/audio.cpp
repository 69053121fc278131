// Sound playback over SDL2_mixer, with a device-free twin whose voices run for their files' lengths.
#include "engine/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/audio/mixer_lib.h"
#include "engine/audio/sound_length.h"

namespace eng {

namespace {

constexpr int kVoices = 32;
// Simulated time is summed from 1/60 steps; this keeps a 0.5 s sound ending on frame 30, not 31.
constexpr double kTimeSlack = 1e-9;

}  // namespace

struct Audio::Impl {
  struct Sound {
    std::string path;
    Mix_Chunk* chunk = nullptr;
    bool load_tried = false;
    mutable double length = -1;  // seconds; -1 until the header is read
  };
  struct Voice {
    int handle = 0;  // 0: free
    int asset = -1;
    int priority = 0;
    bool loop = false;
    bool audible = false;  // a mixer channel really plays it (window only)
    uint64_t order = 0;    // start order, for "oldest first" among equal priorities
    double gain = 1;
    double remaining = 0;  // seconds left (device-free only)
  };

  bool device = false;  // a mixer device is open and in use
  bool sdl_audio = false;
  // The opening thread's answer: 0 still opening (or not asked), 1 open, -1 it could not open.
  std::atomic<int> opened{0};
  // An SDL thread: SDL frees what it keeps per thread (its error text) only for threads it made itself.
  SDL_Thread* opener = nullptr;
  const MixerLib* mix = nullptr;  // set by the opening thread before it answers
  std::map<int, Sound> sounds;
  std::array<Voice, kVoices> voices{};
  int next_handle = 1;
  uint64_t next_order = 1;

  Voice* voice_of(int handle) {
    if (handle <= 0) return nullptr;
    for (auto& v : voices)
      if (v.handle == handle) return &v;
    return nullptr;
  }
  const Voice* voice_of(int handle) const { return const_cast<Impl*>(this)->voice_of(handle); }
  int channel_of(const Voice& v) const { return static_cast<int>(&v - voices.data()); }

  void release(Voice& v) {
    if (device && v.audible) mix->HaltChannel(channel_of(v));
    v = Voice{};
  }

  // A voice to start on: a free one, else the oldest of the lowest priority when the newcomer's is at least as high.
  Voice* claim(int priority) {
    Voice* weakest = nullptr;
    for (auto& v : voices) {
      if (v.handle == 0) return &v;
      if (!weakest || v.priority < weakest->priority || (v.priority == weakest->priority && v.order < weakest->order))
        weakest = &v;
    }
    if (weakest->priority > priority) return nullptr;
    release(*weakest);
    return weakest;
  }

  static int open_device(void* self) {
    auto* p = static_cast<Impl*>(self);
    int result = -1;
    p->mix = mixer_lib();
    if (p->mix && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      if (p->mix->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
        p->mix->AllocateChannels(kVoices);
        result = 1;
      } else {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      }
    }
    p->opened.store(result, std::memory_order_release);
    return 0;
  }

  // Takes the device into use once the opening thread is done (wait: for it to be done); voices started meanwhile
  // are heard from then on.
  void adopt_device(bool wait = false) {
    if (device) return;
    if (opener) {
      if (!wait && opened.load(std::memory_order_acquire) == 0) return;
      SDL_WaitThread(opener, nullptr);
      opener = nullptr;
    }
    if (opened.load(std::memory_order_acquire) <= 0) return;
    sdl_audio = true;
    device = true;
    for (auto& v : voices) {
      if (v.handle == 0) continue;
      const int channel = channel_of(v);
      auto it = sounds.find(v.asset);
      if (Mix_Chunk* c = it == sounds.end() ? nullptr : chunk(it->second)) {
        mix->Volume(channel, static_cast<int>(std::lround(v.gain * MIX_MAX_VOLUME)));
        v.audible = mix->PlayChannel(channel, c, v.loop ? -1 : 0) == channel;
      }
    }
  }

  void reap_finished_channels() {
    if (!device) return;
    for (auto& v : voices)
      if (v.handle != 0 && v.audible && !mix->Playing(channel_of(v))) v = Voice{};
  }

  Mix_Chunk* chunk(Sound& s) {
    if (!s.load_tried && device) {
      s.load_tried = true;
      s.chunk = mix->LoadWAV(s.path.c_str());
    }
    return s.chunk;
  }

  void free_chunks() {
    for (auto& [n, s] : sounds) {
      if (s.chunk) mix->FreeChunk(s.chunk);
      s.chunk = nullptr;
      s.load_tried = false;
    }
  }
};

Audio::Audio() : p_(std::make_unique<Impl>()) {}
Audio::~Audio() { shutdown(); }

bool Audio::init(bool headless) {
  shutdown();
  if (headless) return true;
  p_->opened = 0;
  p_->opener = SDL_CreateThread(&Impl::open_device, "audio opener", p_.get());
  if (!p_->opener) Impl::open_device(p_.get());  // no thread to be had: opened here, as it always was
  return true;
}

bool Audio::device_open() const { return p_->device; }

void Audio::shutdown() {
  p_->adopt_device(true);  // an open device is closed below
  stop_all();
  if (p_->device) {
    p_->free_chunks();
    p_->mix->CloseAudio();
    p_->device = false;
  }
  p_->opened = 0;
  if (p_->sdl_audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  p_->sdl_audio = false;
}

void Audio::register_sound(int n, const std::string& path) {
  stop_asset(n);
  auto& s = p_->sounds[n];
  if (s.chunk) p_->mix->FreeChunk(s.chunk);
  s = Impl::Sound{};
  s.path = path;
}

int Audio::play(int n, int priority, bool loop) {
  auto it = p_->sounds.find(n);
  if (it == p_->sounds.end()) return -1;
  p_->adopt_device();
  p_->reap_finished_channels();
  Impl::Voice* v = p_->claim(priority);
  if (!v) return -1;
  v->handle = p_->next_handle++;
  v->asset = n;
  v->priority = priority;
  v->loop = loop;
  v->order = p_->next_order++;
  v->gain = 1;
  v->remaining = length(n);
  if (p_->device) {
    int channel = p_->channel_of(*v);
    if (Mix_Chunk* c = p_->chunk(it->second)) {
      p_->mix->Volume(channel, MIX_MAX_VOLUME);
      v->audible = p_->mix->PlayChannel(channel, c, loop ? -1 : 0) == channel;
    }
    // A sound that cannot be heard still gets its handle: a one-shot ends at the next tick, a loop runs silently.
    if (!v->audible) v->remaining = 0;
  }
  return v->handle;
}

void Audio::set_gain(int handle, double gain) {
  Impl::Voice* v = p_->voice_of(handle);
  if (!v) return;
  v->gain = std::isfinite(gain) ? std::clamp(gain, 0.0, 1.0) : 0.0;
  if (p_->device && v->audible)
    p_->mix->Volume(p_->channel_of(*v), static_cast<int>(std::lround(v->gain * MIX_MAX_VOLUME)));
}

double Audio::gain(int handle) const {
  const Impl::Voice* v = p_->voice_of(handle);
  return v ? v->gain : -1;
}

void Audio::stop_handle(int handle) {
  if (Impl::Voice* v = p_->voice_of(handle)) p_->release(*v);
}

void Audio::stop_asset(int n) {
  for (auto& v : p_->voices)
    if (v.handle != 0 && v.asset == n) p_->release(v);
}

void Audio::stop_all() {
  for (auto& v : p_->voices)
    if (v.handle != 0) p_->release(v);
}

bool Audio::handle_playing(int handle) const { return p_->voice_of(handle) != nullptr; }

bool Audio::asset_playing(int n) const {
  for (const auto& v : p_->voices)
    if (v.handle != 0 && v.asset == n) return true;
  return false;
}

int Audio::playing_count() const {
  int count = 0;
  for (const auto& v : p_->voices) count += v.handle != 0;
  return count;
}

void Audio::tick(double seconds) {
  p_->adopt_device();
  for (auto& v : p_->voices) {
    if (v.handle == 0 || v.loop) continue;
    if (p_->device && v.audible) continue;  // the mixer knows when it ends
    v.remaining -= seconds;
    if (v.remaining <= kTimeSlack) v = Impl::Voice{};
  }
  p_->reap_finished_channels();
}

double Audio::length(int n) const {
  auto it = p_->sounds.find(n);
  if (it == p_->sounds.end()) return 0;
  if (it->second.length < 0) it->second.length = sound_length(it->second.path);
  return it->second.length;
}

int Audio::asset_of(int handle) const {
  const Impl::Voice* v = p_->voice_of(handle);
  return v ? v->asset : -1;
}

}  // namespace eng
