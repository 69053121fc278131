// What a request's own bytes say, for requests no parser has read (or would).
#pragma once

#include <string>
#include <string_view>

#include "net_address.h"

namespace tollix_server {

// Method and target of the request line, cut short for a log line.
struct RequestWords {
  std::string_view method;
  std::string_view target;
};
RequestWords request_words(std::string_view request);

// Every instance of header `name` (any case) in the request's head, their
// values trimmed and joined by ","; empty when there is none.
std::string raw_header_values(std::string_view request, std::string_view name);

// The client as a peer in `proxies` names it in the request's forwarding
// headers, by the same rule as for requests that were read.
std::string forwarded_client(const CidrSet& proxies, const std::string& peer, std::string_view request);

}  // namespace tollix_server
