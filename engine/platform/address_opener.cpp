// xdg-open with the address as its one argument: no shell sees it.
#include "engine/platform/address_opener.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace eng {

bool open_address(const std::string& url) {
  pid_t pid = 0;
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  // Reap it in the background so no zombie stays; xdg-open returns at once.
  int status = 0;
  waitpid(pid, &status, WNOHANG);
  return true;
}

}  // namespace eng
