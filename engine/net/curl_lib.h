// libcurl, opened on a thread of its own while the window comes up (see shared_lib.h).
#pragma once
#include <curl/curl.h>

#include "engine/core/lib_table.h"

#define ENG_CURL_FUNCTIONS(F)                                                                                   \
  F(curl_, global_init) F(curl_, easy_init) F(curl_, easy_cleanup) F(curl_, easy_setopt) F(curl_, easy_getinfo) \
  F(curl_, easy_strerror) F(curl_, multi_init) F(curl_, multi_cleanup) F(curl_, multi_add_handle)               \
  F(curl_, multi_remove_handle) F(curl_, multi_perform) F(curl_, multi_poll) F(curl_, multi_info_read)          \
  F(curl_, multi_strerror) F(curl_, slist_append) F(curl_, slist_free_all)

namespace eng {

ENG_LIB_TABLE(CurlLib, ENG_CURL_FUNCTIONS);

// The library's functions, globally initialised, or nullptr when it cannot be opened. Safe from any thread.
const CurlLib* curl_lib();

}  // namespace eng
