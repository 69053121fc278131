// A page has no libcurl: the desktop's HTTP client finds none and fails its requests as when offline.
#include "engine/net/curl_lib.h"

namespace eng {

const CurlLib* curl_lib() { return nullptr; }

}  // namespace eng
