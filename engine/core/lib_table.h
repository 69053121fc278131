// A table of a shared library's functions, declared once as a list: filled by looking each up when the library is
// opened at run time (see shared_lib.h), or from the functions linked into the program (the browser's build).
#pragma once
#include "engine/core/shared_lib.h"

// A table's list is a macro LIST(F) that calls F(prefix, name) once per function: the table's member `name` then
// points at the library's `prefix##name` (Mix_ and OpenAudio: member OpenAudio, function Mix_OpenAudio).
#define ENG_LIB_FIELD_(prefix, name) decltype(&::prefix##name) name = nullptr;
#define ENG_LIB_LOOK_UP_(prefix, name) &&so.get(name, #prefix #name)
#define ENG_LIB_LINKED_(prefix, name) ::prefix##name,

// Declares struct NAME: one function pointer per entry of LIST, and the look-up that fills them all.
#define ENG_LIB_TABLE(NAME, LIST)                                                    \
  struct NAME {                                                                      \
    LIST(ENG_LIB_FIELD_)                                                             \
    /* Every member from the library; false when any one is missing. */              \
    bool look_up(const ::eng::SharedLib& so) { return true LIST(ENG_LIB_LOOK_UP_); } \
  }

// A table NAME filled from the functions the program links (a page cannot open libraries at run time).
#define ENG_LIB_LINKED(NAME, LIST) NAME{LIST(ENG_LIB_LINKED_)}

namespace eng {

// The table filled from the library of that file name, opened on the first call and never closed; nullptr when the
// library or any of its functions is missing. Safe from any thread.
template <class Table>
const Table* open_lib_table(const char* soname) {
  static const Table* const table = [soname]() -> const Table* {
    static const SharedLib so(soname);
    static Table t;
    return t.look_up(so) ? &t : nullptr;
  }();
  return table;
}

}  // namespace eng
