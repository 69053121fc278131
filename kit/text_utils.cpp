// Greedy word wrap by measured width, left padding by characters, and escaping "#" for drawing.
#include "kit/text_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/gfx.h"

namespace tx {

namespace {

// Byte offsets of UTF-8 characters: a player's name is not plain ASCII.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t char_count(std::string_view s) {
  size_t n = 0;
  // Counts only the bytes that begin a character, so a two-byte "é" adds one.
  for (char c : s) n += !continuation(c);
  return n;
}

// Bytes of the first `chars` characters.
size_t prefix_bytes(std::string_view s, size_t chars) {
  size_t i = 0;
  while (i < s.size() && chars > 0) {
    // Steps over a lead byte, then its continuation bytes, so a cut at the result never splits a
    // character.
    ++i;
    while (i < s.size() && continuation(s[i])) ++i;
    --chars;
  }
  return i;
}

// An unescaped "#" at position k breaks the line already there.
bool is_break(std::string_view s, size_t k) { return s[k] == '#' && !(k > 0 && s[k - 1] == '\\'); }

}  // namespace

std::string_view number_text(double value, char (&buf)[32]) {
  if (value == 0) value = 0;  // no "-0"
  // Below 1e15 the whole form has at most 15 digits and a sign, well within buf.
  int n = (std::floor(value) == value && std::fabs(value) < 1e15) ? std::snprintf(buf, sizeof buf, "%.0f", value)
                                                                  : std::snprintf(buf, sizeof buf, "%.2f", value);
  if (n < 0) n = 0;
  // snprintf returns the length it wanted, not what it wrote: 1e30 with two decimals wants 34
  // characters, but buf holds 31 and the terminator.
  return std::string_view(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
}

void string_width_wrap(eng::Gfx& gfx, std::string_view text, double width, std::string& out) {
  out.assign(text.data(), text.size());
  if (gfx.text_width(out) <= width) return;
  const size_t n = out.size();
  const size_t none = std::string::npos;
  size_t line_start = 0, last_space = none;
  // Runs one past the last byte so that the final word is measured too. With one unit per
  // character and width 5, "aa bb cc" passes at k = 5 and is too wide at k = 8, so the space at 5
  // becomes the break.
  for (size_t k = 0; k <= n; ++k) {
    const bool at_end = k == n;
    const bool at_break = !at_end && is_break(out, k);
    if (at_end ? (n == 0 || out[n - 1] == ' ') : (out[k] != ' ' && !at_break)) continue;
    // Without an earlier space on this line there is nowhere to break, and an overlong word stays
    // whole.
    if (last_space != none && k > line_start) {
      std::string_view line(out.data() + line_start, k - line_start);
      if (gfx.text_width(line) > width) {
        // One byte replaces another, so k, n and the offsets stay valid.
        out[last_space] = '#';
        line_start = last_space + 1;
        if (gfx.text_width(out) <= width) return;
      }
    }
    if (at_break) {
      // Widths are measured line by line: a break already in the text starts a fresh line.
      line_start = k + 1;
      last_space = none;
    } else if (!at_end) {
      last_space = k;
    }
  }
}

std::string string_width_wrap(eng::Gfx& gfx, std::string_view text, double width) {
  std::string out;
  string_width_wrap(gfx, text, width, out);
  return out;
}

std::string string_lpad(std::string_view value_text, int length, std::string_view pad) {
  if (length <= 0) return {};
  const size_t len = size_t(length);
  const size_t have = char_count(value_text);
  const size_t fill = have < len ? len - have : 0;
  std::string out;
  out.reserve(value_text.size() + fill * (pad.empty() ? 1 : pad.size()));
  const size_t pad_chars = char_count(pad);
  // An empty pad would divide by zero below; the text then stays shorter than length.
  if (pad_chars > 0) {
    for (size_t i = 0; i < fill / pad_chars; ++i) out.append(pad);
    // The remainder takes the pad's beginning: "7" to length 4 with "ab" needs 3, giving "ab",
    // then "a", so "aba7".
    out.append(pad.substr(0, prefix_bytes(pad, fill % pad_chars)));
  }
  out.append(value_text);
  // Cuts only text that was too long: "12345" at length 3 becomes "123".
  out.resize(prefix_bytes(out, len));
  return out;
}

std::string string_lpad(double value, int length, std::string_view pad) {
  char buf[32];
  return string_lpad(number_text(value, buf), length, pad);
}

std::string textbox_value_to_screen(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (char c : text) {
    if (c == '#') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace tx
