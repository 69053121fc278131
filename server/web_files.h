// The browser game's files at /tollix/play/, from a folder on disk.
//
// Served beside the HTTP library rather than through it, which would hold each
// file in memory per request: the head is made here and the body goes from
// the page cache straight to the socket.
#pragma once

#include <string>
#include <string_view>

#include "http_front.h"
#include "log.h"
#include "metrics.h"
#include "net_address.h"

namespace tollix_server {

class WebFiles {
 public:
  // `root`: the built site; when it is not a folder, nothing is claimed and
  // /tollix/play/ answers 404 like any unknown route.
  // `metrics`: counts each answer when given.
  WebFiles(std::string root, CidrSet trusted_proxies, AccessLogPolicy access_log, Metrics* metrics = nullptr);

  bool available() const { return available_; }
  const std::string& root() const { return root_; }
  // True for a request whose target is /tollix/play or below it.
  bool claims(std::string_view request) const;
  // Answers one claimed request and writes its log line.
  Reply answer(const RawRequest& request) const;

 private:
  std::string root_;
  CidrSet trusted_proxies_;
  mutable AccessLogFilter access_log_;
  Metrics* metrics_;
  bool available_ = false;
};

// The web root of an installed tree: share/tollix/web beside the bin folder
// holding the running program.
std::string installed_web_root();

}  // namespace tollix_server
