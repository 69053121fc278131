// libcurl looked up at run time.
#include "engine/net/curl_lib.h"

namespace eng {

const CurlLib* curl_lib() {
  static const CurlLib* const lib = []() -> const CurlLib* {
    const CurlLib* c = open_lib_table<CurlLib>("libcurl.so.4");
    return c && c->global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? c : nullptr;
  }();
  return lib;
}

}  // namespace eng
