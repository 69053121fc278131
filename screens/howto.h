// The nine how-to-play pages and the two round buttons that turn them.
#pragma once
#include <string>

#include "kit/widgets.h"

namespace tx {

class howto : public g_reubicable {
  ENG_KIND(howto, g_reubicable)
 public:
  double max_page = 8;
  int font = fnt_button;
  double value = 1;  // the first number of page 0's example; the second makes up the target
  eng::Colour col1{}, col2{};

  void on_create() override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;
  // The page's text as wrapped for drawing, and the last page's version line ("" elsewhere).
  const std::string& page_text() {
    refresh_text();
    return text_;
  }
  const std::string& version_line() {
    refresh_text();
    return version_;
  }

 private:
  void refresh_text();
  // The wrapped page text, rebuilt only when what it depends on changes.
  std::string text_;
  std::string scratch_;
  std::string version_;  // the last page's version and licence line
  double text_page_ = -1, text_width_ = -1, text_target_ = -1;
};

class howto_pagenext : public g_rb {
  ENG_KIND(howto_pagenext, g_rb)
 public:
  void on_create() override;
  void on_step() override;
};

class howto_pageback : public g_rb {
  ENG_KIND(howto_pageback, g_rb)
 public:
  void on_create() override;
  void on_step() override;
};

}  // namespace tx
