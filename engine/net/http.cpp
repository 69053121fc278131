// Asynchronous HTTP over libcurl's multi interface: requests started at once, answers collected by polling.
#include "engine/net/http.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "engine/net/curl_lib.h"

namespace eng {

namespace {

struct Transfer {
  int id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  size_t max_body = 0;
  bool too_large = false;
  char error[CURL_ERROR_SIZE] = {};

  ~Transfer() {  // a transfer has handles only once the library is open
    if (easy) curl_lib()->easy_cleanup(easy);
    if (headers) curl_lib()->slist_free_all(headers);
  }
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  if (bytes > t->max_body - t->body.size()) {
    t->too_large = true;
    return 0;  // anything but `bytes` makes curl abort the transfer
  }
  t->body.append(data, bytes);
  return bytes;
}

}  // namespace

struct Http::Impl {
  std::thread loader;  // opens the library while the game runs its first frames
  bool loaded = false;
  const CurlLib* lib = nullptr;
  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> active;
  std::vector<HttpAnswer> ready;  // failed before they were sent; handed out by the next poll
  int next_id = 1;
  long timeout_ms = 15000;
  size_t max_body = 1u << 20;
  bool offline = false;
  std::string user_agent;

  // The library and the multi handle, waited for at the first request; false when there is no library.
  bool ensure() {
    if (!loaded) {
      if (loader.joinable()) loader.join();
      loaded = true;
      lib = curl_lib();
      multi = lib ? lib->multi_init() : nullptr;
    }
    return multi != nullptr;
  }

  int start(const std::string& url, const std::string* form) {
    int id = next_id++;
    if (const char* why = not_sent_reason(offline, url)) {
      ready.push_back(HttpAnswer::failure(id, HttpAnswer::kNotSent, why));
      return id;
    }
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->max_body = max_body;
    t->easy = ensure() ? lib->easy_init() : nullptr;
    if (!t->easy) {
      ready.push_back(HttpAnswer::failure(id, HttpAnswer::kFailed, "could not start the request"));
      return id;
    }
    CURL* e = t->easy;
    lib->easy_setopt(e, CURLOPT_URL, url.c_str());
    lib->easy_setopt(e, CURLOPT_PRIVATE, t.get());
    lib->easy_setopt(e, CURLOPT_WRITEFUNCTION, on_data);
    lib->easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    lib->easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    lib->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // the game's signals stay its own; name look-ups run threaded
    lib->easy_setopt(e, CURLOPT_TIMEOUT_MS, timeout_ms);
    lib->easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_body));
    // Addresses come from settings and answers; no file://, no other scheme, reaches the program through here.
    lib->easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (!user_agent.empty()) lib->easy_setopt(e, CURLOPT_USERAGENT, user_agent.c_str());
    if (form) {
      t->headers = lib->slist_append(t->headers, "Content-Type: application/x-www-form-urlencoded");
      t->headers = lib->slist_append(t->headers, "Expect:");  // small forms need no 100-continue round trip
      lib->easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
      lib->easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form->size()));
      lib->easy_setopt(e, CURLOPT_COPYPOSTFIELDS, form->c_str());
    }
    if (lib->multi_add_handle(multi, e) != CURLM_OK) {
      ready.push_back(HttpAnswer::failure(id, HttpAnswer::kFailed, "could not start the request"));
      return id;
    }
    active.push_back(std::move(t));
    return id;
  }

  HttpAnswer finish(Transfer& t, CURLcode code) {
    HttpAnswer a;
    a.id = t.id;
    long http_code = 0;
    lib->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &http_code);
    a.http_code = static_cast<int>(http_code);
    if (t.too_large || code == CURLE_FILESIZE_EXCEEDED) {
      a.status = HttpAnswer::kTooLarge;
      a.result = "answer larger than " + std::to_string(t.max_body) + " bytes";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
      a.status = HttpAnswer::kTimedOut;
      a.result = t.error[0] ? t.error : lib->easy_strerror(code);
    } else if (code != CURLE_OK) {
      a.status = HttpAnswer::kFailed;
      a.result = t.error[0] ? t.error : lib->easy_strerror(code);
    } else if (http_code < 200 || http_code > 299) {
      a.status = HttpAnswer::kHttpError;  // an error page is never taken for data
      a.result = "HTTP " + std::to_string(http_code);
    } else {
      a.status = 0;
      a.result = std::move(t.body);
    }
    return a;
  }

  void drop(CURL* e) {
    lib->multi_remove_handle(multi, e);
    active.erase(std::remove_if(active.begin(), active.end(), [e](const auto& t) { return t->easy == e; }),
                 active.end());
  }

  void collect(std::vector<HttpAnswer>& out) {
    int left = 0;
    while (CURLMsg* m = lib->multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      CURL* e = m->easy_handle;
      CURLcode code = m->data.result;
      Transfer* t = nullptr;
      lib->easy_getinfo(e, CURLINFO_PRIVATE, &t);
      if (t) out.push_back(finish(*t, code));
      drop(e);
    }
  }

  // The multi handle itself failed: nothing will ever finish, so every transfer is answered as failed.
  void fail_all(std::vector<HttpAnswer>& out, CURLMcode code) {
    while (!active.empty()) {
      out.push_back(HttpAnswer::failure(active.front()->id, HttpAnswer::kFailed, lib->multi_strerror(code)));
      drop(active.front()->easy);
    }
  }

  void cancel() {
    for (auto& t : active) lib->multi_remove_handle(multi, t->easy);
    active.clear();
    ready.clear();
  }
};

Http::Http() : p_(std::make_unique<Impl>()) {}

Http::~Http() {
  if (p_->loader.joinable()) p_->loader.join();
  p_->cancel();
  if (p_->multi) p_->lib->multi_cleanup(p_->multi);
}

void Http::set_timeout(double seconds) {
  // Never 0: for curl that means no limit, and a request without one could hold a waiting poll for ever.
  double ms = std::isfinite(seconds) ? seconds * 1000 : 15000;
  p_->timeout_ms = std::clamp<long>(std::lround(std::clamp(ms, 1.0, 1e9)), 1, 1000000000L);
}

void Http::set_max_body(size_t bytes) { p_->max_body = bytes; }
void Http::set_offline(bool offline) { p_->offline = offline; }

void Http::open_library_early() {
  if (p_->loaded || p_->loader.joinable()) return;
  try {
    p_->loader = std::thread([] { curl_lib(); });
  } catch (const std::system_error&) {
    // No thread to be had (none left, or none at all, as in a page): the first request opens it instead.
  }
}
void Http::set_user_agent(const std::string& agent) { p_->user_agent = agent; }

int Http::get(const std::string& url) { return p_->start(url, nullptr); }
int Http::post_form(const std::string& url, const std::string& body) { return p_->start(url, &body); }

void Http::poll(std::vector<HttpAnswer>& out, bool wait) {
  for (auto& a : p_->ready) out.push_back(std::move(a));
  p_->ready.clear();
  while (!p_->active.empty()) {
    int running = 0;
    CURLMcode mc = p_->lib->multi_perform(p_->multi, &running);
    if (mc != CURLM_OK) {
      p_->fail_all(out, mc);
      return;
    }
    p_->collect(out);
    if (!wait || p_->active.empty()) return;
    mc = p_->lib->multi_poll(p_->multi, nullptr, 0, 100, nullptr);
    if (mc != CURLM_OK) {
      p_->fail_all(out, mc);
      return;
    }
  }
}

size_t Http::outstanding() const { return p_->active.size() + p_->ready.size(); }

void Http::cancel_all() { p_->cancel(); }

}  // namespace eng
