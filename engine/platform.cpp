// Outside services of the platform: opening addresses (xdg-open with the address as one argument, no shell).
#include "engine/platform.h"

#include <spawn.h>
#include <sys/wait.h>

#include "engine/gfx.h"
#include "engine/world.h"

// Address requests that pass the scheme check, rating prompts and messages are each recorded
// first, then logged if a world is attached, and only then acted on, so dump can report them even
// when nothing was shown. Without attach the recording still works, but nothing is logged and no
// address is really opened. Prompts and messages go on to the presenters the game has set; dump
// gathers these records with those of the share, analytics and ads layers.
extern char** environ;

namespace eng {

bool PlatformServices::open_url(const std::string& url) {
  size_t colon = url.find(':');
  // Text without a colon gets an empty scheme. The scheme is lower-cased before comparing, so
  // "HTTPS:" passes, and entries in app_schemes_ must be lower case to match.
  std::string scheme = colon == std::string::npos ? "" : url.substr(0, colon);
  for (auto& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
  bool allowed = scheme == "http" || scheme == "https" || scheme == "mailto";
  for (const auto& s : app_schemes_)
    if (scheme == s) allowed = true;
  if (!allowed || url.find_first_of("\r\n") != std::string::npos) {
    if (world_) world_->debug("Refused to open address: " + url);
    return false;
  }
  opened_.push_back(url);
  if (world_) world_->debug("Opening address: " + url);
  // Counts as success, so the caller takes the same path as when a browser is started.
  if (!world_ || world_->gfx().headless()) return true;
  pid_t pid = 0;
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  // True from here on means only that the process started, not that the address was shown.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
    world_->debug("Could not start xdg-open.");
    return false;
  }
  // Reap it in the background so no zombie stays; xdg-open returns at once.
  int status = 0;
  waitpid(pid, &status, WNOHANG);
  return true;
}

}  // namespace eng
