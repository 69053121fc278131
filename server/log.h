// One-line log records on stderr, each written with a single write(2).
#pragma once

#include <string>
#include <string_view>

namespace tollix_server {

// Writes "<UTC timestamp> <text>\n"; safe to call from any thread.
void log_line(std::string_view text);

// Quotes `text` for a log line: printable ASCII kept, everything else as \xNN,
// so no client-supplied byte can forge a line break or a terminal escape.
std::string log_quote(std::string_view text);

// A word of a log line: kept as is when plain printable ASCII, else quoted.
std::string log_token(std::string_view text);

}  // namespace tollix_server
