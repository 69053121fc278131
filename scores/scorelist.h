// The score page: the list of one table drawn into a canvas, its table and list buttons and the reset button.
#pragma once
#include <array>
#include <string>

#include "kit/widgets.h"

namespace tx {

class scroll;

class scorelist : public g_reubicable {
  ENG_KIND(scorelist, g_reubicable)
 public:
  double game_mode = 3;  // the mode whose table is shown (zen shows classic's)
  double list = 0;       // 0 local, 1 online
  double max_values = 10;
  int scroll = -1;  // the scroll area's instance id
  int canvas = -1;  // the list canvas
  double prev_offset = -1;  // -1 forces a redraw
  double global_connection = 0;
  int font = fnt_list;
  // Layout of this frame.
  double list_w = 590, list_h = 290, list_left = 25, list_top = 335;

  void on_create() override;
  void on_step() override;
  void on_draw() override;
  void on_destroy() override;
  ~scorelist() override;
  void dump_fields(nlohmann::json& out) const override;
  // A stop of the ring while it has something to scroll: the online top 100.
  bool focusable() const override;
  void focus_extent(double& half_w, double& half_h) const override {
    half_w = list_w / 2;
    half_h = list_h / 2;
  }
  void focus_centre(double& cx, double& cy) const override {
    cx = x;
    cy = list_top + list_h / 2;
  }
  // Up and Down a row, Page Up and Page Down a page, Home and End the ends; at an end Up or Down moves the ring on,
  // so that a pad's d-pad can leave the list.
  bool focus_key(eng::Key k) override;

  // Shows a list or a table from the top, redrawn.
  void scroll_to_top();
  tx::scroll* area() const;

  // For tests and benchmarks: list canvas redraws so far, the row marked in the last one (-1 none), the rows it
  // holds (from window_first(), window_rows() of them).
  long long redraws() const { return redraws_; }
  int marked_row() const { return marked_; }
  double row_height() const { return row_h_; }
  int window_first() const { return window_first_; }
  int window_rows() const { return window_rows_; }
  // Row i's name as it is drawn: escaped and shortened to fit.
  const std::string& drawn_name(int i) { return row_text(i).name; }

 private:
  struct RowText {
    bool valid = false;
    std::string rank, name, score, extra;
    std::string raw_name;
    double score_value = 0;
  };
  // What the head canvas was drawn for.
  struct HeadLook {
    double w = -1, mode = -1;
    eng::Colour band{}, text{}, shadow{};
    bool operator==(const HeadLook&) const = default;
  };
  void layout();
  double offset() const;
  bool needs_redraw() const;
  void redraw();
  void draw_rows(double off);
  void draw_head_canvas();
  eng::Colour under_colour() const;
  const RowText& row_text(int i);
  static void free_canvas(eng::Gfx& gr, int& id);

  std::array<RowText, 100> rows_;  // the shown table's texts, kept while only the offset changes
  double drawn_w_ = -1, drawn_h_ = -1;
  int canvas_w_ = 0, canvas_h_ = 0;
  // The canvas holds a window of rows taller than the list, so scrolling within it only moves the part shown.
  int window_first_ = 0, window_rows_ = 0;
  double row_h_ = 30;
  double cached_list_ = -1, cached_table_ = -1;
  long long redraws_ = 0;
  int marked_ = -1;
  std::string message_, message_src_;
  double message_w_ = -1;
  // The software renderer blends slowly, so both canvases are opaque: the list canvas holds the frame's
  // translucent body and the row bands already blended over the scene's background, and the head canvas holds
  // the frame's title band with the headings.
  eng::Colour body_{}, drawn_body_{};
  int head_canvas_ = -1;
  HeadLook head_look_;
};

// Table buttons: "A" arcade, "C" classic, "TA" time attack, numbered 1 to 3 in creation order.
class mb_select_leaderboard : public g_rb {
  ENG_KIND(mb_select_leaderboard, g_rb)
 public:
  double number = 1;
  double mode = 0;
  std::string label = "A";

  void on_create() override;
  void on_step() override;
  void on_release(double x, double y) override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

 private:
  void draw_at(double scale, double alpha);
};

// List buttons: 0 the local list, 1 the online list.
class mb_hiscores_select : public g_rb {
  ENG_KIND(mb_hiscores_select, g_rb)
 public:
  double number = 0;
  void on_create() override;
  void on_step() override;
  void on_release(double x, double y) override;
  void dump_fields(nlohmann::json& out) const override;
};

// Resets the three local tables after a yes in its dialog; active only while the local list is shown.
class mb_reset_hiscores : public g_rb {
  ENG_KIND(mb_reset_hiscores, g_rb)
 public:
  int dialog = -1;  // its open confirm dialog's instance id
  void on_create() override;
  void on_step() override;
  void on_release(double x, double y) override;
  void dump_fields(nlohmann::json& out) const override;
};

// In a browser's page, the online list's way to the service's own page of every table: an app installed on the
// home screen has no address bar to reach it by. It takes the reset button's place, which does nothing there.
class mb_all_tables : public g_rb {
  ENG_KIND(mb_all_tables, g_rb)
 public:
  std::string url;  // the tables page of the service the online list comes from; "" when there is none
  void on_create() override;
  void on_step() override;
  void on_release(double x, double y) override;
  void on_draw() override;
  void dump_fields(nlohmann::json& out) const override;

 private:
  std::string caption_, caption_src_;  // the label as wrapped beside the button
};

// Whether the online list's way to the tables page is offered in place of the reset button.
bool offers_all_tables(eng::World& w);

}  // namespace tx
