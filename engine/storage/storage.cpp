// Storage area services: the number map saved as JSON (the files themselves: storage_files.cpp).
#include "engine/storage/storage.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace eng {

namespace {

constexpr size_t kMapMaxBytes = 1u << 20;  // the inventory holds a few flags; anything near this is not ours

}  // namespace

bool map_save(const std::string& path, const NumberMap& m, Log* log) {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [key, value] : m) {
    double v = std::isfinite(value) ? value : 0;
    if (v == std::trunc(v) && std::fabs(v) < 9e15)
      j[key] = static_cast<long long>(v);  // flags and versions stay "1", not "1.0"
    else
      j[key] = v;
  }
  return atomic_write(path, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", log);
}

bool map_load(const std::string& path, NumberMap& m) {
  m.clear();
  std::string text;
  if (!read_file(path, text, kMapMaxBytes)) return false;
  return map_parse(text, m);
}

bool map_parse(const std::string& text, NumberMap& m) {
  m.clear();
  if (text.size() > kMapMaxBytes) return false;
  try {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    NumberMap loaded;
    // A value that is not a number means the file is not one we wrote: the whole map is refused, not patched.
    for (const auto& [key, value] : j.items()) {
      if (!value.is_number()) return false;
      double v = value.get<double>();
      if (!std::isfinite(v)) return false;
      loaded[key] = v;
    }
    m = std::move(loaded);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace eng
