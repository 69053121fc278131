// Rules an uploaded result must pass before it is stored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "form.h"

namespace tollix_server {

inline constexpr int kTableCount = 3;
inline constexpr size_t kMaxNameCodePoints = 20;

struct UploadLimits {
  long long max_score = 10000000;
  long long max_extra = 100000;
};

struct Upload {
  std::string name;
  long long score = 0;
  long long extra = 0;
  int table = 0;
};

enum class NumberParse { ok, not_whole, negative };

// Whole decimal numbers only: digits, or "-" and digits (reported as negative so
// the log says why). Values past 18 digits saturate, which every bound refuses.
NumberParse parse_whole_number(std::string_view text, long long& value);

// Number of code points, or -1 when the bytes are not well-formed UTF-8.
long long utf8_code_points(std::string_view text);

// Empty when the name may be stored, else the reason for the log.
std::string check_name(std::string_view name);

// Checks the form fields "name", "score", "ex", "cs", "tb" of one upload.
// Empty on success (with `out` filled), else the reason it was refused.
std::string validate_upload(const std::vector<FormField>& fields, const UploadLimits& limits,
                            const std::string& check_key, Upload& out);

}  // namespace tollix_server
