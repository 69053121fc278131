// The web page of the three online tables (GET /tollix/) and its stylesheet.
#include "score_page.h"

#include <cctype>

#include "service_clock.h"
#include "utc_day.h"

namespace tollix_server {

namespace {

// By table number: the game mode's name and what its extra value counts. The
// id also names the mode's accent colour in the stylesheet (the one the
// game's score page gives it); no inline style, which the page's CSP forbids.
struct TableLook {
  // Written unescaped as the section's element id, as its class and as the nav link's fragment, so
  // it must stay a plain word and match a class selector in kStyle.
  const char* id;
  const char* title;
  const char* extra_heading;
};

// The position is the table number used everywhere else: extra_text tests for 2 to find time
// attack, and the daily deal's rows are drawn with entry 0. Reordering the entries means changing
// those too.
const TableLook kTables[kTableCount] = {
    {"classic", "Classic", "Sums"},
    {"arcade", "Arcade", "Round"},
    {"time-attack", "Time attack", "Time"},
};

// Time attack keeps seconds survived; shown as the game shows them, mm:ss.
std::string extra_text(int table, long long extra) {
  if (table != 2) return std::to_string(extra);
  // Minutes are not wrapped into hours and may outgrow two digits: 6000 seconds gives 100:00.
  const std::string minutes = std::to_string(extra / 60);
  const long long s = extra % 60;
  // Both parts are padded to two digits: 65 seconds is 1 minute and 5 seconds, shown as 01:05, and
  // 3605 is shown as 60:05.
  return (minutes.size() < 2 ? "0" : "") + minutes + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

// A mode's class sets just --accent and --on-accent; headings, borders and check marks inside that
// element inherit them, so a new mode needs one more rule here and no others. The selector
// nth-child(-n+3) matches rows 3, 2 and 1 (n = 0, 1, 2), which turns the first three ranks gold.
const char kStyle[] = R"css(:root{--bg:#222328;--fg:#F3F1E2;--band:#E65F2B;--text:#FFFFE6;--gold:#FACD1E}
.classic{--accent:#15CE87;--on-accent:#222328}.arcade{--accent:#4ECBDE;--on-accent:#222328}
.time-attack{--accent:#7A60B6;--on-accent:#F3F1E2}
*{box-sizing:border-box}
html{background:var(--bg);color:var(--fg);font:16px/1.4 "League Spartan","Liberation Sans","DejaVu Sans",Arial,sans-serif}
body{margin:0 auto;max-width:1200px;padding:0 12px 32px}
header{text-align:center;padding:20px 0 8px}
h1{font:italic 700 3.2rem/1 "Lobster Two",Lobster,cursive;margin:0;color:var(--fg);text-shadow:3px 3px 0 var(--band)}
header p{margin:8px 0 0;opacity:.8}
nav{display:flex;justify-content:center;gap:8px;margin:16px 0;flex-wrap:wrap}
nav a{color:var(--on-accent);background:var(--accent);text-decoration:none;font-weight:700;padding:8px 16px;border-radius:999px}
nav a:focus-visible{outline:3px solid var(--fg);outline-offset:2px}
main{display:grid;gap:16px;grid-template-columns:repeat(auto-fit,minmax(300px,1fr));align-items:start}
section{background:rgba(128,128,128,.18);border-radius:14px;overflow:hidden;scroll-margin-top:12px}
h2{margin:0;padding:10px 16px;background:var(--accent);color:var(--on-accent);font:italic 700 1.7rem/1.2 "Lobster Two",Lobster,cursive}
table{width:100%;border-collapse:collapse;font-variant-numeric:tabular-nums;color:var(--text)}
th{font:italic 700 1.05rem "Lobster Two",Lobster,cursive;text-align:left;padding:8px 10px;border-bottom:2px solid var(--accent)}
td{padding:5px 10px}
tbody tr:nth-child(even){background:rgba(255,255,255,.07)}
tbody tr:nth-child(-n+3) td:first-child{color:var(--gold);font-weight:700}
.rank{width:3.2em}
.name{overflow-wrap:anywhere}
.num{text-align:right;white-space:nowrap}
.empty{padding:16px;text-align:center;opacity:.8}
h3{margin:0;padding:8px 16px 0;font:italic 700 1.2rem "Lobster Two",Lobster,cursive;color:var(--accent)}
.daily{--accent:#FACD1E;--on-accent:#222328}
form{display:flex;justify-content:center;gap:8px;margin:8px 0 16px}
input{font:inherit;padding:6px 10px;border-radius:8px;border:2px solid var(--fg);background:var(--bg);color:var(--fg)}
button{font:inherit;font-weight:700;padding:6px 16px;border-radius:999px;border:0;background:var(--band);color:var(--fg)}
input:focus-visible,button:focus-visible{outline:3px solid var(--gold);outline-offset:2px}
.verified{color:var(--accent);font-weight:700;margin-left:.35em}
.watch{color:var(--fg);font-size:.85em;margin-left:.5em;white-space:nowrap}
.view{text-align:center;margin:0 0 12px}
.view a{color:var(--fg)}
.found{background:rgba(128,128,128,.18);border-radius:14px;padding:8px 16px;margin-bottom:16px}
.play{margin:14px 0 0}
.play a{display:inline-block;color:var(--fg);background:var(--band);text-decoration:none;font-weight:700;padding:10px 22px;border-radius:999px}
.play a:focus-visible{outline:3px solid var(--fg);outline-offset:2px}
footer{text-align:center;margin-top:24px;opacity:.6;font-size:.85rem}
)css";

// An element whose class names the mode's accent colour.
void open_mode_element(std::string& out, const char* tag, const char* attribute, const char* value_prefix,
                       const TableLook& look) {
  // With tag a, attribute href, prefix # and the classic look this gives <a href="#classic"
  // class="classic">. The parts go in unescaped, so callers pass constants, and the caller closes
  // the element.
  for (std::string_view part : {"<", tag, " ", attribute, "=\"", value_prefix, look.id, "\" class=\"", look.id, "\">"}) {
    out += part;
  }
}

// A name as a part of the game link's fragment: every byte but the unreserved ones as %XX.
std::string fragment_text(std::string_view text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  // Taken as unsigned, because isalnum is undefined for negative values and a negative byte would
  // index before kHex below.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      // High half first, then low half: a space (0x20) becomes %20, and the two UTF-8 bytes of é
      // become %C3%A9.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// With the browser game served beside the page, a verified result links to it playing the recorded game back.
void rows_table(std::string& out, int t, const std::vector<StoredResult>& rows, bool game_link = false) {
  const TableLook& look = kTables[t];
  if (rows.empty()) {
    out += "<p class=\"empty\">No results yet.</p>\n";
    return;
  }
  out += "<table><thead><tr><th class=\"rank\">#</th><th>Name</th><th class=\"num\">";
  out += look.extra_heading;
  out += "</th><th class=\"num\">Score</th></tr></thead><tbody>\n";
  // The rank is just the position in rows, so the caller must pass them best first; equal scores
  // still get different numbers.
  size_t rank = 0;
  for (const StoredResult& r : rows) {
    out += "<tr><td class=\"rank\">" + std::to_string(++rank) + "</td><td class=\"name\">";
    // The name is text a player chose, so it must be escaped before it enters the page.
    out += html_escape(r.name);
    if (r.verified) out += "<span class=\"verified\" title=\"Played again by the service\">&#10003;</span>";
    if (r.verified && game_link) {
      // The &amp; reaches the browser as a plain &, separating the two fragment fields.
      // fragment_text has already turned quotes, & and < into %XX, so the name cannot end the
      // attribute or start another field.
      out += "<a class=\"watch\" href=\"/tollix/play/#replay=" + std::to_string(r.id) + "&amp;name=" +
             fragment_text(r.name) + "\" title=\"Watch the game played back\">&#9654; Watch</a>";
    }
    out += "</td><td class=\"num\">" + extra_text(t, r.extra) + "</td><td class=\"num\">" +
           std::to_string(r.score) + "</td></tr>\n";
  }
  out += "</tbody></table>\n";
}

void render_table(std::string& out, int t, const std::vector<StoredResult>& rows, const PageSpans* spans,
                  bool game_link) {
  const TableLook& look = kTables[t];
  // The id written here is the target of the nav link that render_score_page makes from the same
  // entry.
  open_mode_element(out, "section", "id", "", look);
  out += "<h2>";
  out += look.title;
  out += "</h2>";
  if (spans != nullptr) {
    out += "<h3>Today</h3>";
    // game_link is left at its default of false here and for the week: as_results fills these rows
    // without a stored result's id, which a replay link needs.
    rows_table(out, t, spans->today[static_cast<size_t>(t)]);
    out += "<h3>This week</h3>";
    rows_table(out, t, spans->week[static_cast<size_t>(t)]);
    out += "<h3>All time</h3>";
  }
  rows_table(out, t, rows, game_link);
  out += "</section>\n";
}

}  // namespace

// One pass over the input, so the & of a reference just written is not escaped again: a<b becomes
// a&lt;b. Text that is already escaped would be escaped twice, so call it once per value.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The size leaves out the literal's closing zero byte. The view points at static storage and stays
// valid for the life of the program.
std::string_view score_page_style() { return {kStyle, sizeof kStyle - 1}; }

std::string render_score_page(const std::array<std::vector<StoredResult>, kTableCount>& tables, bool game_link,
                              const PageSpans* spans, bool verified_only) {
  std::string out;
  // Room set aside to spare repeated regrowth; a longer page still grows as needed.
  out.reserve(40000);
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Tollix online leaderboard</title><link rel=\"stylesheet\" href=\"style.css\"></head>\n"
      "<body><header><h1>Tollix</h1><p>The online leaderboard: the best 100 of each game mode.</p>";
  // The link is relative, as is the stylesheet's, so both resolve under /tollix/ only while the
  // page's own address ends in a slash.
  if (game_link) out += "<p class=\"play\"><a href=\"play/\">Play Tollix in your browser</a></p>";
  out += "</header>\n<nav>";
  for (const TableLook& look : kTables) {
    open_mode_element(out, "a", "href", "#", look);
    out += look.title;
    out += "</a>";
  }
  if (spans != nullptr) out += "<a href=\"#daily\" class=\"daily\">Daily deal</a>";
  out += "</nav>\n";
  out += verified_only ? "<p class=\"view\">Only results the service has played again itself (&#10003;). "
                         "<a href=\"/tollix/\">All results</a></p>\n"
                       : "<p class=\"view\">&#10003; the service has played the game again itself. "
                         "<a href=\"/tollix/?verified=1\">Verified only</a></p>\n";
  // Without spans the page has no search form, no daily section and no Today or This week tables;
  // the verified page is made that way.
  if (spans != nullptr) {
    out += "<form method=\"get\" action=\"/tollix/\"><input name=\"name\" maxlength=\"80\" "
           "aria-label=\"A player's name\" placeholder=\"A player's name\"><button>Find</button></form>\n";
    // Inserted as it stands, so whoever fills search must have escaped the name in it, as
    // search_html does.
    out += spans->search;
  }
  out += "<main>\n";
  for (int t = 0; t < kTableCount; ++t) render_table(out, t, tables[static_cast<size_t>(t)], spans, game_link);
  if (spans != nullptr) {
    out += "<section id=\"daily\" class=\"daily\"><h2>Daily deal of " + spans->date + "</h2>";
    // The daily deal is played by classic's rules: its extra value counts sums.
    rows_table(out, 0, spans->daily);
    out += "</section>\n";
  }
  out += "</main>\n<footer>Play Tollix to get your name on these tables.</footer></body></html>\n";
  return out;
}

namespace {

// Takes the rows by value so that their names can be moved out. Only name, score and extra carry
// over; the zeros stand where a RankRow has nothing to give.
std::vector<StoredResult> as_results(int table, std::vector<RankRow> rows) {
  std::vector<StoredResult> out;
  out.reserve(rows.size());
  for (RankRow& r : rows) out.push_back(StoredResult{0, table, std::move(r.name), r.score, r.extra, 0});
  return out;
}

// The best 10 of today and of this week beside the best 100 of all time.
constexpr size_t kSpanRows = 10;

}  // namespace

PageSpans ScorePage::spans_now(int64_t today) const {
  PageSpans p;
  // With no index the lists and the date stay empty; html() then passes a null pointer instead of
  // this result.
  if (spans_ == nullptr) return p;
  for (int t = 0; t < kTableCount; ++t) {
    p.today[static_cast<size_t>(t)] = as_results(t, spans_->top(t, Span::day, today, kSpanRows));
    p.week[static_cast<size_t>(t)] = as_results(t, spans_->top(t, Span::week, today, kSpanRows));
  }
  // The daily deal has its own table number in the index and shows up to kTopRows, not the shorter
  // kSpanRows of the lists above.
  p.daily = as_results(kDealTable, spans_->top(kDealTable, Span::day, today, kTopRows));
  p.date = iso_date_text(today);
  return p;
}

std::shared_ptr<const std::string> ScorePage::verified_html() {
  // Read before the rows are copied: if a table changes in between, the page is kept under the
  // older number and the next call makes it again. Read afterwards, old rows could be kept under
  // the new number.
  const uint64_t version = cache_.version();
  std::lock_guard<std::mutex> lock(mutex_);
  // The null check makes the first call build the page whatever the version is.
  if (version != verified_version_ || !verified_html_) {
    std::array<std::vector<StoredResult>, kTableCount> tables;
    // Filtering keeps the cache's order, so rows_table numbers the verified results from 1 among
    // themselves.
    for (int t = 0; t < kTableCount; ++t)
      for (const StoredResult& r : cache_.rows(t))
        if (r.verified) tables[static_cast<size_t>(t)].push_back(r);
    verified_html_ = std::make_shared<const std::string>(render_score_page(tables, game_link_, nullptr, true));
    verified_version_ = version;
  }
  // The caller shares ownership, so a page still being sent outlives its replacement by a later
  // call.
  return verified_html_;
}

std::shared_ptr<const std::string> ScorePage::html() {
  const int64_t today = utc_day_of(service_now());
  // One number stands for both sources: as long as neither counter goes back, a change in either
  // one changes the sum.
  const uint64_t version = cache_.version() + (spans_ != nullptr ? spans_->generation() : 0);
  std::lock_guard<std::mutex> lock(mutex_);
  // The day is compared as well, because at midnight UTC the today, week and daily tables can
  // change without any new result.
  if (version != version_ || today != day_ || !html_) {
    std::array<std::vector<StoredResult>, kTableCount> tables;
    for (int t = 0; t < kTableCount; ++t) tables[static_cast<size_t>(t)] = cache_.rows(t);
    const PageSpans spans = spans_now(today);
    html_ = std::make_shared<const std::string>(render_score_page(tables, game_link_, spans_ ? &spans : nullptr));
    version_ = version;
    day_ = today;
  }
  return html_;
}

// Works on locals and leaves the kept pages and their versions alone, so it takes no lock; each
// call renders a whole page.
std::string ScorePage::search_html(const std::string& name) {
  const int64_t today = utc_day_of(service_now());
  std::array<std::vector<StoredResult>, kTableCount> tables;
  for (int t = 0; t < kTableCount; ++t) tables[static_cast<size_t>(t)] = cache_.rows(t);
  PageSpans spans = spans_now(today);
  std::string& s = spans.search;
  // The name comes from the request and is escaped here, since render_score_page adds the search
  // text unchanged.
  s = "<div class=\"found\"><p>" + html_escape(name) + ":";
  bool any = false;
  const char* const span_names[] = {"today", "this week", "all time"};
  for (int t = 0; t < kTableCount && spans_ != nullptr; ++t) {
    // k is cast to Span and also picks the word from span_names, so that list must follow the
    // order of Span's values.
    for (int k = 0; k < 3; ++k) {
      RankAnswer a;
      if (!spans_->rank_of_name(t, static_cast<Span>(k), today, name, a)) continue;
      // Only the first hit goes without a comma, giving for example: Classic #3 of 120 today,
      // Arcade #1 of 40 this week.
      s += std::string(any ? "," : "") + " " + kTables[t].title + " #" + std::to_string(a.rank) + " of " +
           std::to_string(a.of) + " " + span_names[k];
      any = true;
    }
  }
  // Also reached when there is no index, since the loop above then never runs.
  if (!any) s += " no results shown in any table";
  s += "</p></div>\n";
  return render_score_page(tables, game_link_, &spans);
}

}  // namespace tollix_server
