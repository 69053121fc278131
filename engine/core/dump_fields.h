// One field list per kind for the state dump: ENG_DUMP(out, active, time, colour) writes each field under its own
// name, so a field cannot be dumped under a name it does not have. Colours go in as their hex text.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/types.h"

namespace eng {

inline std::string dump_value(Colour c) { return colour_hex(c); }
template <class T>
const T& dump_value(const T& v) {
  return v;
}

// The first name of a comma-separated list, taken off the list.
inline std::string take_dump_name(std::string_view& names) {
  const size_t comma = names.find(',');
  std::string_view name = names.substr(0, comma);
  names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

template <class... T>
void dump_named(nlohmann::json& out, std::string_view names, const T&... values) {
  ((out[take_dump_name(names)] = dump_value(values)), ...);
}

}  // namespace eng

#define ENG_DUMP(out, ...) ::eng::dump_named(out, #__VA_ARGS__, __VA_ARGS__)
