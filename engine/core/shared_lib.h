// A shared library opened when first needed rather than at program start, and its functions looked up by name.
#pragma once
#include <dlfcn.h>

namespace eng {

// Every library linked into the program is loaded before its first line runs; those only the sound or the network
// need (and the dozens they bring along) are opened like this, on the threads that first use them, so the window
// does not wait for them.
class SharedLib {
 public:
  explicit SharedLib(const char* soname) : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}
  ~SharedLib() = default;  // never closed: their own threads and handlers may outlive any owner
  SharedLib(const SharedLib&) = delete;
  SharedLib& operator=(const SharedLib&) = delete;

  bool open() const { return handle_ != nullptr; }
  // Points f at the library's function of that name; false (and f null) when there is none.
  template <class F>
  bool get(F*& f, const char* name) const {
    f = handle_ ? reinterpret_cast<F*>(::dlsym(handle_, name)) : nullptr;
    return f != nullptr;
  }

 private:
  void* handle_;
};

}  // namespace eng
