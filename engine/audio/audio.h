// Sound playback: numbered sound assets played with priority and gain through SDL2_mixer.
// Headless there is no device: sounds "play" for their file's length, counted in frames, so tests repeat exactly.
#pragma once
#include <memory>
#include <string>

namespace eng {

class Audio {
 public:
  Audio();
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // headless: no device, simulated time. Otherwise the device is opened on a thread of its own, so that the first
  // picture need not wait for the sound system (a tenth of a second when there is none); until it is open, and for
  // good when it cannot open, sounds run in simulated time as headless, and those still running then are heard.
  bool init(bool headless);
  bool device_open() const;
  void shutdown();

  // Registers asset number n as the WAV file at path. Loading is lazy; a missing file plays silence.
  void register_sound(int n, const std::string& path);

  // Starts asset n; returns a handle (1, 2, 3 ... never reused, never 0) or -1 when the asset cannot play.
  // Higher priority wins when every voice is busy.
  int play(int n, int priority, bool loop);
  void set_gain(int handle, double gain);  // 0..1, at once
  double gain(int handle) const;           // -1 when the handle is not playing
  void stop_handle(int handle);
  void stop_asset(int n);  // every playing instance of asset n
  void stop_all();
  bool handle_playing(int handle) const;
  bool asset_playing(int n) const;
  int playing_count() const;

  // Advances simulated time by one frame (headless); in a window it only reaps finished voices.
  void tick(double seconds);
  // Length of asset n in seconds (0 when unknown).
  double length(int n) const;
  // Asset number of a handle, -1 when not playing.
  int asset_of(int handle) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> p_;
};

}  // namespace eng
