// The share service and the clipboard as our own layer. On the desktop a share saves the picture in the user's
// pictures folder, copies the text to the clipboard and shows a short note; on phones it records what was handed.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace eng {

class PlatformServices;

struct ShareRecord {
  std::string image;     // the picture handed to the share (empty when there was none)
  std::string text;
  std::string saved_as;  // desktop: the copy in the pictures folder (empty when none was made)
};

class ShareLayer {
 public:
  void attach(PlatformServices& p) { platform_ = &p; }
  // The desktop copy of a shared picture is PREFIX-N.png.
  void set_picture_prefix(const std::string& prefix) { picture_prefix_ = prefix; }

  // image_path may name a missing file: then only the text is shared.
  void share(const std::string& image_path, const std::string& text);
  const std::vector<ShareRecord>& shares() const { return shares_; }

  // In a browser's page: the picture's bytes (empty when none) and the text, for its share sheet or a download.
  std::function<void(const std::string& png, const std::string& text)> to_page;

  void set_clipboard(const std::string& text);
  const std::string& clipboard() const { return clipboard_; }

  // $XDG_PICTURES_DIR, else ~/Pictures. The headless driver, unless the variable is set, keeps its pictures in
  // the storage area ("pictures"), so test and script runs leave the user's folder alone.
  std::string pictures_dir() const;

 private:
  PlatformServices* platform_ = nullptr;
  std::vector<ShareRecord> shares_;
  std::string clipboard_;
  std::string picture_prefix_ = "picture";
};

}  // namespace eng
