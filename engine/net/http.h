// Asynchronous HTTP GET and form POST over libcurl's multi interface, polled once per frame on the main thread.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct HttpAnswer {
  int id = 0;
  int status = 0;  // 0 complete with a 2xx answer; negative: failed (no connection, time-out, non-2xx, too large)
  // The negative statuses, for debug lines; callers only need "below 0".
  static constexpr int kFailed = -1;     // no connection, broken or cut-off transfer
  static constexpr int kTimedOut = -2;   // no full answer within the time-out
  static constexpr int kHttpError = -3;  // an answer whose HTTP status is not 2xx (http_code holds it)
  static constexpr int kTooLarge = -4;   // the body passed the size limit; the transfer was aborted
  static constexpr int kNotSent = -5;    // offline or no address: failed without a try
  int http_code = 0;
  std::string result;  // the body; on failure a short description of the error

  static HttpAnswer failure(int id, int status, std::string text);
};

// Why a request fails without a try (offline, no address), or null when it may go.
const char* not_sent_reason(bool offline, const std::string& url);

class Http {
 public:
  Http();
  ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  void set_timeout(double seconds);  // whole request, default 15
  void set_max_body(size_t bytes);   // larger answers fail, default 1 MiB
  void set_offline(bool offline);    // offline: every request fails at once (on the next poll)
  // Starts opening libcurl on a thread of its own; the first request waits for it, or opens it itself without this.
  void open_library_early();
  void set_user_agent(const std::string& agent);

  // Start a request; returns its id (1, 2, 3 ... never reused, also across cancel_all). An empty url fails at once.
  int get(const std::string& url);
  int post_form(const std::string& url, const std::string& body);

  // Moves finished requests to `out` (appended). Never blocks unless wait is true, in which case it waits until
  // every outstanding request has its answer or its time-out.
  void poll(std::vector<HttpAnswer>& out, bool wait = false);
  size_t outstanding() const;
  void cancel_all();  // drops every outstanding request without an answer

  // Percent-encoding of a form value (spaces as %20, unreserved characters kept).
  static std::string url_encode(const std::string& s);

 private:
  struct Impl;
  std::unique_ptr<Impl> p_;
};

}  // namespace eng
