// HTTP in a browser: the page's own fetch (emscripten_fetch, XMLHttpRequest underneath), answered between frames.
// Failures are the desktop's: no connection or a refusal by the browser, a time-out, an answer past the size
// limit, an error page, an address of another scheme.
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/net/http.h"

namespace eng {

namespace {

struct Transfer {
  int id = 0;
  size_t max_body = 0;
  emscripten_fetch_t* fetch = nullptr;
  double started_ms = 0;
  bool done = false;
  bool too_large = false;
  HttpAnswer answer;
  std::string form;  // the request's body stays alive until the fetch is closed
};

bool http_scheme(const std::string& url) {
  std::string head = url.substr(0, 8);
  for (char& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

void finished(Transfer& t, emscripten_fetch_t* f) {
  t.done = true;
  HttpAnswer& a = t.answer;
  a.id = t.id;
  a.http_code = f->status;
  if (t.too_large || f->numBytes > t.max_body) {
    a.status = HttpAnswer::kTooLarge;
    a.result = "answer larger than " + std::to_string(t.max_body) + " bytes";
  } else if (f->status == 0) {
    // No answer at all: the network, or the browser refusing the request (its policy, another origin).
    a.status = HttpAnswer::kFailed;
    a.result = f->statusText[0] ? f->statusText : "no connection";
  } else if (f->status < 200 || f->status > 299) {
    a.status = HttpAnswer::kHttpError;  // an error page is never taken for data
    a.result = "HTTP " + std::to_string(f->status);
  } else {
    a.status = 0;
    a.result.assign(f->data, size_t(f->numBytes));
  }
}

Transfer* of(emscripten_fetch_t* f) { return static_cast<Transfer*>(f->userData); }

void on_success(emscripten_fetch_t* f) {
  if (Transfer* t = of(f)) finished(*t, f);
}

void on_progress(emscripten_fetch_t* f) {
  Transfer* t = of(f);
  if (!t) return;
  // The whole answer's announced size or what has come so far: past the limit, it is cut off at the next poll.
  if (f->totalBytes > t->max_body || f->dataOffset + f->numBytes > t->max_body) t->too_large = true;
}

}  // namespace

struct Http::Impl {
  std::vector<std::unique_ptr<Transfer>> active;
  std::vector<HttpAnswer> ready;
  int next_id = 1;
  double timeout_ms = 15000;
  size_t max_body = 1u << 20;
  bool offline = false;

  int start(const std::string& url, const std::string* form) {
    const int id = next_id++;
    if (const char* why = not_sent_reason(offline, url)) {
      ready.push_back(HttpAnswer::failure(id, HttpAnswer::kNotSent, why));
      return id;
    }
    // Addresses come from settings and answers: nothing but http and https leaves the game, as on the desktop.
    if (!http_scheme(url)) {
      ready.push_back(HttpAnswer::failure(id, HttpAnswer::kFailed, "Protocol not supported"));
      return id;
    }
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->max_body = max_body;
    t->started_ms = emscripten_get_now();
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, form ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.userData = t.get();
    attr.onsuccess = on_success;
    attr.onerror = on_success;  // error pages and failures are told apart by their status
    attr.onprogress = on_progress;
    // The browser's own time-out as well as ours, a little later: a stalled connection is given up either way.
    attr.timeoutMSecs = static_cast<unsigned long>(timeout_ms + 1000);
    static const char* const form_headers[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};
    if (form) {
      t->form = *form;
      attr.requestHeaders = form_headers;
      attr.requestData = t->form.data();
      attr.requestDataSize = t->form.size();
    }
    t->fetch = emscripten_fetch(&attr, url.c_str());
    if (!t->fetch) {
      ready.push_back(HttpAnswer::failure(id, HttpAnswer::kFailed, "could not start the request"));
      return id;
    }
    active.push_back(std::move(t));
    return id;
  }

  void close(Transfer& t) {
    if (!t.fetch) return;
    t.fetch->userData = nullptr;  // a late callback of an aborted request finds no transfer
    emscripten_fetch_close(t.fetch);
    t.fetch = nullptr;
  }

  void collect(std::vector<HttpAnswer>& out) {
    const double now = emscripten_get_now();
    for (auto& t : active) {
      if (!t->done && t->too_large) {
        t->done = true;
        t->answer = HttpAnswer::failure(t->id, HttpAnswer::kTooLarge,
                                        "answer larger than " + std::to_string(max_body) + " bytes");
      } else if (!t->done && now - t->started_ms >= timeout_ms) {
        t->done = true;
        t->answer = HttpAnswer::failure(t->id, HttpAnswer::kTimedOut,
                                        "Operation timed out after " + std::to_string(long(timeout_ms)) +
                                            " milliseconds");
      }
      if (!t->done) continue;
      close(*t);
      out.push_back(std::move(t->answer));
    }
    active.erase(std::remove_if(active.begin(), active.end(), [](const auto& t) { return t->done; }), active.end());
  }

  void cancel() {
    for (auto& t : active) close(*t);
    active.clear();
    ready.clear();
  }
};

Http::Http() : p_(std::make_unique<Impl>()) {}
Http::~Http() { p_->cancel(); }

void Http::set_timeout(double seconds) {
  const double ms = std::isfinite(seconds) ? seconds * 1000 : 15000;
  p_->timeout_ms = std::clamp(ms, 1.0, 1e9);
}
void Http::set_max_body(size_t bytes) { p_->max_body = bytes; }
void Http::set_offline(bool offline) { p_->offline = offline; }
void Http::open_library_early() {}  // the browser's fetch is always there
void Http::set_user_agent(const std::string&) {}  // a page may not name its own user agent

int Http::get(const std::string& url) { return p_->start(url, nullptr); }
int Http::post_form(const std::string& url, const std::string& body) { return p_->start(url, &body); }

// A page cannot wait for the network inside a frame: `wait` only collects what has arrived.
void Http::poll(std::vector<HttpAnswer>& out, bool) {
  for (auto& a : p_->ready) out.push_back(std::move(a));
  p_->ready.clear();
  p_->collect(out);
}

size_t Http::outstanding() const { return p_->active.size() + p_->ready.size(); }
void Http::cancel_all() { p_->cancel(); }

}  // namespace eng
