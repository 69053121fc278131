// Decoding of application/x-www-form-urlencoded bodies.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tollix_server {

struct FormField {
  std::string name;
  std::string value;
};

// "+" becomes a space (unless plus_is_space is false, as in a path) and "%XX" the byte XX; false on a "%" not
// followed by two hex digits (the text is then not a form value at all).
bool percent_decode(std::string_view in, std::string& out, bool plus_is_space = true);

// Splits on "&" and "=", decoding both sides; empty pieces ("a=1&&b=2") are
// skipped and a piece without "=" is a field with an empty value.
bool parse_form(std::string_view body, std::vector<FormField>& fields);

}  // namespace tollix_server
