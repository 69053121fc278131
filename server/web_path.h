// The file a request under /tollix/play/ names, checked before the disk is asked.
#pragma once

#include <string>
#include <string_view>

namespace tollix_server {

enum class PathVerdict { ok, bad_encoding, refused };

// `rest`: the target after "/tollix/play/", query included. On ok, `relative`
// is a path below the web root ("index.html" for the folder itself). Refused:
// a NUL, a backslash or a control byte, an empty segment, and any segment
// starting with "." (which covers "..", "." and hidden files), in any
// percent-encoding, since the check runs on the decoded text.
PathVerdict web_path(std::string_view rest, std::string& relative);

}  // namespace tollix_server
