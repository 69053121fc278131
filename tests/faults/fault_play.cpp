// The failure tests' helpers: directed play through the menus, store checks, and the game binary in a child.
#include "tests/faults/fault_play.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/storage/storage.h"
#include "puzzle/game_controller.h"
#include "puzzle/rounds.h"
#include "tests/soak/random_player.h"
#include "screens/menu_play.h"

namespace tx_faults {

namespace {

void tap_at(tx_test::GameHarness& h, const eng::Instance& i) {
  h.rt->tap(i.x - h.w().view.x, i.y - h.w().view.y, true);
}

bool is_dir(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool play_a_round(tx_test::GameHarness& h, int frames) {
  eng::World& w = h.w();
  // The disc takes a touch only once the page is up and input is unlocked; it is tried again until it zooms.
  for (int i = 0; i < 3000 && w.scene_name() != "rm_playground"; ++i) {
    const tx::mb_play* p = w.first<tx::mb_play>();
    if (p && i % 20 == 19) tap_at(h, *p);
    else h.rt->frame({}, true);
  }
  if (w.scene_name() != "rm_playground") return false;
  bool ran = false;
  for (int i = 0; i < 900 && !ran; ++i) {
    const tx::game* c = tx::find_game(w);
    ran = c && c->active == 1;
    const tx::round_button* b = w.first(tx::gb_start);
    if (b && i % 20 == 19) tap_at(h, *b);
    else h.rt->frame({}, true);
  }
  if (!ran) return false;
  for (int i = 0; i < frames; ++i) {
    double x = 0, y = 0;
    if (i % 8 == 0 && tx_soak::next_move(w, x, y)) h.rt->tap(x, y, true);
    else h.rt->frame({}, true);
  }
  return true;
}

std::string stores_problem(const std::string& dir) {
  const std::string settings = dir + "/settings.ini", inventory = dir + "/inventory.json";
  if (eng::file_exists(settings)) {
    std::string text;
    if (!eng::read_file(settings, text)) return "settings.ini cannot be read";
    eng::IniFile ini;
    ini.parse(text);
    if (ini.read_real("SETTINGS", "version", -1) != 1) return "settings.ini has no version 1";
  } else if (!is_dir(settings) && ::access(settings.c_str(), F_OK) == 0) {
    return "settings.ini is neither a file nor a folder";
  }
  if (eng::file_exists(inventory)) {
    eng::NumberMap m;
    if (!eng::map_load(inventory, m)) return "inventory.json does not read back";
  }
  // A write that failed half-way must not leave its temporary file behind.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().filename().string().find(".tmp.") != std::string::npos) return "left behind: " + e.path().string();
  return {};
}

std::string play_script(const std::string& dump_file, int dump_frame) {
  std::ostringstream s;
  // The splash lasts three seconds and the fades about a second each: the disc is tried from frame 200 on, the
  // start button from 500 on, until they answer; then a tap on a token now and then.
  for (int f = 200; f < 900; f += 20) s << f << " tap @mb_play\n";
  for (int f = 500; f < 1200; f += 20) s << f << " tap @gb_start\n";
  for (int f = 1201; f < dump_frame; f += 7) s << f << " tap @token\n";
  s << dump_frame << " dump " << dump_file << "\n";
  s << dump_frame + 60 << " quit\n";
  return s.str();
}

ChildRun run_binary(const std::vector<std::string>& args, const std::function<int()>& prepare) {
  ChildRun r;
  int out[2];
  if (::pipe(out) != 0) return r;
  const pid_t pid = ::fork();
  if (pid < 0) return r;
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    if (prepare) {
      const int code = prepare();
      if (code != 0) ::_exit(code);
    }
    std::vector<char*> argv;
    std::string bin = TOLLIX_BIN;
    argv.push_back(bin.data());
    std::string verbose = "--verbose";  // the lines these runs read
    argv.push_back(verbose.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) r.output.append(buf, size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> files_named(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path().string());
  return found;
}

}  // namespace tx_faults
