// Fuzz target: the service's upload form (percent-decoding, fields, the upload rules), and the game's
// form encoding read back by the service's decoder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/http.h"
#include "server/form.h"
#include "server/validate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  std::vector<tollix_server::FormField> fields;
  if (tollix_server::parse_form(body, fields)) {
    tollix_server::Upload up;
    const std::string refused = tollix_server::validate_upload(fields, {}, "fuzz-key", up);
    if (refused.empty() && (up.table < 0 || up.table >= tollix_server::kTableCount || up.score < 0 ||
                            up.extra < 0 || up.name.find('|') != std::string::npos))
      __builtin_trap();
  }
  std::string decoded;
  (void)tollix_server::percent_decode(body, decoded);

  // Whatever a player types must arrive at the service as typed.
  const std::string value(body.substr(0, 256));
  const std::string encoded = eng::Http::url_encode(value);
  if (!tollix_server::percent_decode(encoded, decoded) || decoded != value) __builtin_trap();
  fields.clear();
  if (!tollix_server::parse_form("name=" + encoded + "&tb=1", fields) || fields.size() != 2 ||
      fields[0].value != value)
    __builtin_trap();
  return 0;
}
