// libcurl looked up at run time.
#include "engine/net/curl_lib.h"

#include "engine/core/shared_lib.h"

namespace eng {

const CurlLib* curl_lib() {
  static const CurlLib* const lib = [] () -> const CurlLib* {
    static const SharedLib so("libcurl.so.4");
    static CurlLib c;
    const bool ok = so.get(c.global_init, "curl_global_init") && so.get(c.easy_init, "curl_easy_init") &&
                    so.get(c.easy_cleanup, "curl_easy_cleanup") && so.get(c.easy_setopt, "curl_easy_setopt") &&
                    so.get(c.easy_getinfo, "curl_easy_getinfo") && so.get(c.easy_strerror, "curl_easy_strerror") &&
                    so.get(c.multi_init, "curl_multi_init") && so.get(c.multi_cleanup, "curl_multi_cleanup") &&
                    so.get(c.multi_add_handle, "curl_multi_add_handle") &&
                    so.get(c.multi_remove_handle, "curl_multi_remove_handle") &&
                    so.get(c.multi_perform, "curl_multi_perform") && so.get(c.multi_poll, "curl_multi_poll") &&
                    so.get(c.multi_info_read, "curl_multi_info_read") &&
                    so.get(c.multi_strerror, "curl_multi_strerror") && so.get(c.slist_append, "curl_slist_append") &&
                    so.get(c.slist_free_all, "curl_slist_free_all");
    if (!ok || c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &c;
  }();
  return lib;
}

}  // namespace eng
