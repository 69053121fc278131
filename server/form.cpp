// Decoding of application/x-www-form-urlencoded bodies.
#include "form.h"

namespace tollix_server {

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, so a sign test is enough
// to reject a bad escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool percent_decode(std::string_view in, std::string& out, bool plus_is_space) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+' && plus_is_space) {
      out += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the input: "%41" (size 3, i = 0) passes, "%4" is refused.
      if (i + 2 >= in.size()) return false;
      const int hi = hex_value(in[i + 1]);
      const int lo = hex_value(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      // "%2B" gives 2 * 16 + 11 = 43, a "+"; it stays one, since decoded bytes are not looked at
      // again.
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return true;
}

bool parse_form(std::string_view body, std::vector<FormField>& fields) {
  fields.clear();
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view piece = body.substr(start, end - start);
    if (!piece.empty()) {
      const size_t eq = piece.find('=');
      FormField field;
      // Decoded only after the split, so "%26" or "%3D" puts a literal "&" or "=" in a field
      // without dividing it.
      if (!percent_decode(piece.substr(0, eq), field.name)) return false;
      if (eq != std::string_view::npos && !percent_decode(piece.substr(eq + 1), field.value)) {
        return false;
      }
      fields.push_back(std::move(field));
    }
    start = end + 1;
  }
  return true;
}

}  // namespace tollix_server
