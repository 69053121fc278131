// Share layer: desktop copies of the shared picture (numbered files), the clipboard through SDL, and records.
#include "engine/platform/share_layer.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>

#include "engine/storage/desktop_dirs.h"
#include "engine/platform/device.h"
#include "engine/render/gfx.h"
#include "engine/platform/platform.h"
#include "engine/storage/storage.h"
#include "engine/core/world.h"

namespace eng {

namespace {

// The search for a free name ends here; past it share() reports that the picture could not be
// saved.
constexpr int kMaxPictureNumber = 100000;

// Creates the parents first: "/home/a/Pictures" makes "/home", then "/home/a", then the whole
// path. Starting at 1 skips the empty name before a leading slash. The results of mkdir are
// ignored because it also fails for folders that exist; a folder that could not be made shows up
// when the picture is written.
void make_folders(const std::string& dir) {
  for (size_t p = 1; p <= dir.size(); ++p)
    if (p == dir.size() || dir[p] == '/') ::mkdir(dir.substr(0, p).c_str(), 0755);
}

// The first free "PREFIX-N.png" in dir, N from 1, so earlier pictures are never overwritten.
std::string free_picture_name(const std::string& dir, const std::string& prefix) {
  // Gaps are filled: with numbers 1 and 3 taken, the next picture gets 2.
  for (int n = 1; n <= kMaxPictureNumber; ++n) {
    std::string p = dir + "/" + prefix + "-" + std::to_string(n) + ".png";
    if (!file_exists(p)) return p;
  }
  return {};
}

std::string file_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ShareLayer::pictures_dir() const {
  const char* xdg = std::getenv("XDG_PICTURES_DIR");
  // A variable that is set but empty counts as unset.
  if (xdg && *xdg) return xdg;
  World* w = platform_ ? platform_->world() : nullptr;
  if (w && w->gfx().headless()) return w->storage_path("pictures");
  if (std::string dir = xdg_user_dir("PICTURES"); !dir.empty()) return dir;
  const char* home = std::getenv("HOME");
  // Without a usable HOME the folder is /tmp/Pictures.
  return std::string(home && *home ? home : "/tmp") + "/Pictures";
}

void ShareLayer::set_clipboard(const std::string& text) {
  // Kept before anything can return, so clipboard() and the state dump give the text even when
  // headless or when SDL refuses it.
  clipboard_ = text;
  World* w = platform_ ? platform_->world() : nullptr;
  if (!w || w->gfx().headless()) return;
  if (SDL_SetClipboardText(text.c_str()) != 0) w->debug(std::string("Could not copy to the clipboard: ") + SDL_GetError());
}

// Without a world nothing is done or recorded. Otherwise each call adds one record, and the kind
// of share decides the rest: the desktop way writes a file and sets the clipboard, the others
// leave both alone.
void ShareLayer::share(const std::string& image_path, const std::string& text) {
  World* w = platform_ ? platform_->world() : nullptr;
  if (!w) return;
  ShareRecord r;
  std::string picture;
  // r.image is filled only if the file could be read, so below a non-empty r.image means that
  // picture holds its bytes.
  if (!image_path.empty() && read_file(image_path, picture)) r.image = image_path;
  r.text = text;
  const ShareKind kind = w->device().caps.share;
  if (kind != ShareKind::SavePicture) {
    w->debug("Share: " + text);
    // r is moved from here, so the page is given picture and text, not the record.
    shares_.push_back(std::move(r));
    // A browser's page shares through its own sheet, or downloads the picture where it has none.
    if ((kind == ShareKind::WebShare || kind == ShareKind::Download) && to_page) to_page(picture, text);
    return;
  }
  std::string note;
  if (!r.image.empty()) {
    const std::string dir = pictures_dir();
    make_folders(dir);
    const std::string target = free_picture_name(dir, picture_prefix_);
    // An empty target (no free number) and a failed write end in the same note, and saved_as then
    // stays empty.
    if (!target.empty() && atomic_write(target, picture, &w->log())) {
      r.saved_as = target;
      note = "Picture saved as " + file_name(target) + ". ";
      w->debug("Shared picture saved as " + target);
    } else {
      note = "Could not save the picture. ";
      w->debug("Could not save the shared picture in " + dir);
    }
  }
  set_clipboard(text);
  note += "Text copied to the clipboard.";
  // Moved in only now that saved_as is settled; r must not be read after this.
  shares_.push_back(std::move(r));
  if (platform_->presenters.note) platform_->presenters.note(note);
}

}  // namespace eng
