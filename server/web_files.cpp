// The browser game's files at /tollix/play/, from a folder on disk.
#include "web_files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <vector>

#include "byte_range.h"
#include "http_request.h"
#include "log.h"
#include "web_path.h"

namespace tollix_server {

namespace {

// Answers GET and HEAD requests for the browser game with files from below one root folder. claims
// decides from the raw request whether it belongs here, and answer then parses it, maps the target
// to a relative path and opens that below the root. A compressed copy may replace the file before
// the ETag, the caching headers and the byte range are worked out, so all of these describe the
// copy really sent. Small bodies are copied into the reply, larger ones travel as an open file.
// Each way out of answer passes through one closure that counts and logs the request.
constexpr std::string_view kPrefix = "/tollix/play";
constexpr uint64_t kCopyAtMost = 32 * 1024;
// What the game's page needs and nothing more: its own scripts and WebAssembly,
// requests to its own origin, no inline code, never inside another site's frame.
constexpr std::string_view kPolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; img-src 'self'; "
    "style-src 'self'; font-src 'self'; media-src 'self'; manifest-src 'self'; worker-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only, independent of the locale.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] + 32) : a[i];
    const char y = (b[i] >= 'A' && b[i] <= 'Z') ? char(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

// Whether `coding` is acceptable: listed (or "*") with a weight above zero.
bool accepts(std::string_view header, std::string_view coding) {
  // An entry naming the coding outranks "*" wherever it stands: "gzip;q=0, *" refuses gzip and
  // accepts br.
  bool star = false, named = false, named_ok = false;
  while (!header.empty()) {
    const size_t comma = std::min(header.find(','), header.size());
    std::string_view item = trim(header.substr(0, comma));
    // The last item has no comma, so the length is capped; removing more than is left would be
    // undefined.
    header.remove_prefix(std::min(comma + 1, header.size()));
    const size_t semi = item.find(';');
    const std::string_view token = trim(item.substr(0, semi));
    bool ok = true;
    if (semi != std::string_view::npos) {
      std::string_view param = trim(item.substr(semi + 1));
      if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
        param.remove_prefix(2);
        // A weight made only of zeros and dots, such as "0.000", means refused, while "0.5" holds
        // another digit and counts as accepted. Weights are not ranked against each other.
        ok = !(param == "0" || param == "0." || param.find_first_not_of("0.") == std::string_view::npos);
      }
    }
    if (iequals(token, coding)) {
      named = true;
      named_ok = ok;
    } else if (token == "*") {
      star = ok;
    }
  }
  return named ? named_ok : star;
}

std::string_view type_of(std::string_view name) {
  struct Type {
    std::string_view ext, type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html; charset=utf-8"},  {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".wasm", "application/wasm"},
      {".webmanifest", "application/manifest+json"}, {".json", "application/json"},
      {".css", "text/css; charset=utf-8"},    {".png", "image/png"},
      {".svg", "image/svg+xml"},              {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},  {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},                   {".otf", "font/otf"},
      {".ogg", "audio/ogg"},                  {".opus", "audio/ogg"},
      {".mp3", "audio/mpeg"},                 {".wav", "audio/wav"},
  };
  for (const Type& t : kTypes) {
    // The suffix match is case-sensitive, and the name must be longer than the extension itself.
    if (name.size() > t.ext.size() && name.substr(name.size() - t.ext.size()) == t.ext) return t.type;
  }
  return "application/octet-stream";
}

// "name.0123456789abcdef.ext": named after its content, so never changed under that name.
bool content_named(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const size_t ext = name.rfind('.');
  // Seventeen is the dot plus sixteen hex digits. In "app.0123456789abcdef.js" the last dot is at
  // 20, so the other must be at 3 and the digits fill 4 to 19. Capital hex digits do not count.
  if (ext == std::string_view::npos || ext < 17 || name[ext - 17] != '.') return false;
  for (size_t i = ext - 16; i < ext; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Opens `relative` below `dir`, refusing any path that leaves it (through
// "..", an absolute symlink or one pointing out). -1 with errno set otherwise.
int open_beneath(int dir, const std::string& relative) {
  // Zeroed first, because openat2 rejects a request whose unused fields hold anything else.
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, dir, relative.c_str(), &how, sizeof how);
  // Only the two errors that can mean the call is unavailable lead to the fallback; a missing
  // file, for one, returns -1 at once with its errno kept.
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
  // Kernels before 5.6 (or a sandbox that hides openat2): open, then check
  // where the opened file really is.
  const int plain = ::openat(dir, relative.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (plain < 0) return -1;
  const auto real = [](const std::string& link) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  };
  // The added slash keeps a root of /srv/web from matching /srv/web2/x. If the link cannot be
  // read, base is just "/", which the size test below turns down.
  const std::string base = real("/proc/self/fd/" + std::to_string(dir)) + "/";
  if (base.size() > 1 && real("/proc/self/fd/" + std::to_string(plain)).compare(0, base.size(), base) == 0) return plain;
  ::close(plain);
  // Set after the close, which could overwrite errno. It is the same error openat2 gives for a
  // path that leaves the folder, so answer logs both alike.
  errno = EXDEV;
  return -1;
}

// Whether `tag` is among an If-None-Match list (weak comparison, as for GET).
bool none_match_hits(std::string_view list, std::string_view tag) {
  while (!list.empty()) {
    const size_t comma = std::min(list.find(','), list.size());
    std::string_view item = trim(list.substr(0, comma));
    list.remove_prefix(std::min(comma + 1, list.size()));
    if (item == "*") return true;
    // Dropping the weak mark lets W/"a-b" match "a-b"; the quotes are part of the comparison.
    // Splitting at commas cannot break a match, as the tags made in answer hold none.
    if (item.substr(0, 2) == "W/") item.remove_prefix(2);
    if (item == tag) return true;
  }
  return false;
}

const char* reason_of(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 416: return "Range Not Satisfiable";
    default: return "Internal Server Error";
  }
}

// `extra` must be complete header lines, each with its own line end. For HEAD the length still
// tells the size of the body that is left out.
std::string text_answer(int status, std::string_view body, std::string_view extra, bool head_only, bool close) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason_of(status) +
                    "\r\nContent-Type: text/plain; charset=utf-8\r\nX-Content-Type-Options: nosniff\r\n"
                    "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += extra;
  if (close) out += "Connection: close\r\n";
  out += "\r\n";
  if (!head_only) out += body;
  return out;
}

}  // namespace

WebFiles::WebFiles(std::string root, CidrSet trusted_proxies, AccessLogPolicy access_log, Metrics* metrics)
    : root_(std::move(root)), trusted_proxies_(std::move(trusted_proxies)), access_log_(access_log), metrics_(metrics) {
  struct stat st {};
  // Checked once, at construction: a folder that appears later is not claimed until a new object
  // is made.
  available_ = !root_.empty() && ::stat(root_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WebFiles::claims(std::string_view request) const {
  if (!available_) return false;
  const size_t space = request.find(' ');
  if (space == std::string_view::npos || space > 16) return false;
  // Takes one character beyond the prefix, so that "/tollix/playground" is left to others while
  // "/tollix/play", "/tollix/play/" and "/tollix/play?x" are claimed.
  const std::string_view target = request.substr(space + 1, kPrefix.size() + 1);
  if (target.substr(0, kPrefix.size()) != kPrefix) return false;
  const char next = target.size() > kPrefix.size() ? target[kPrefix.size()] : ' ';
  return next == '/' || next == ' ' || next == '?';
}

Reply WebFiles::answer(const RawRequest& request) const {
  const auto start = std::chrono::steady_clock::now();
  HttpRequest h;
  const bool readable = parse_request(request.bytes, h);
  const bool head_only = h.method == "HEAD";
  Reply reply;
  reply.close = !readable || !h.keep_alive || request.last;
  int status = 200;
  std::string reason;
  const std::string_view path = h.target.substr(0, h.target.find('?'));

  // Must be the last step of every path, and run once, since it moves the reply out. It reads
  // status and reason as they stand at that moment, so both have to be set before the call.
  const auto done = [&]() -> Reply {
    if (metrics_ != nullptr) metrics_->count_request(Route::play, status);
    if (!access_log_.wants(status)) return std::move(reply);
    const std::string client = client_address(trusted_proxies_, request.peer->ip, h.joined("X-Forwarded-For"),
                                              h.joined("Forwarded"));
    const LogLevel level = status >= 500 ? LogLevel::error : status >= 400 ? LogLevel::warn : LogLevel::info;
    // Stays empty when the request brings its own log buffer. Otherwise the line is collected here
    // and written once the inner block has ended the record.
    std::string alone;
    {
      LogRecord line(level, request.log != nullptr ? *request.log : alone);
      line.str("client", client);
      if (client != request.peer->ip) line.str("proxy", request.peer->ip);
      // Method and path come from the client, so their length in the log is capped; the query is
      // left out.
      line.str("method", h.method.substr(0, 16)).str("route", path.substr(0, 200)).num("status", status);
      line.ms("duration_ms", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (!reason.empty()) line.str("reason", reason);
    }
    if (!alone.empty()) write_log_batch(alone);
    return std::move(reply);
  };
  const auto plain = [&](int s, std::string_view body, std::string_view extra = {}) {
    status = s;
    reply.bytes = text_answer(s, body, extra, head_only, reply.close);
    return done();
  };

  if (!readable) {
    reason = "unreadable request line or header";
    return plain(400, "error");
  }
  if (h.method != "GET" && !head_only) return plain(405, "not allowed", "Allow: GET, HEAD\r\n");
  // Without the final slash a browser would resolve the page's relative links against /tollix/
  // instead of the game's folder.
  if (path == kPrefix) return plain(301, "moved", "Location: /tollix/play/\r\n");
  std::string relative;
  // The offset skips the slash after the prefix. It is there because claims lets only "/", "?" or
  // the end follow the prefix, and the redirect above has taken the last two.
  switch (web_path(h.target.substr(kPrefix.size() + 1), relative)) {
    case PathVerdict::bad_encoding:
      reason = "unreadable percent-encoding";
      return plain(400, "bad path");
    case PathVerdict::refused:
      reason = "path refused";
      return plain(404, "not found");
    case PathVerdict::ok:
      break;
  }

  // Opened anew for each request and used for every lookup in it, so the file and its compressed
  // copies are sought in the same folder even if the root path is switched meanwhile.
  const int dir = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    reason = "web root cannot be opened";
    return plain(404, "not found");
  }
  int fd = open_beneath(dir, relative);
  if (fd < 0) {
    // errno has to be read before the close below can change it. The client gets the same 404
    // either way; only the log tells the cases apart.
    reason = errno == EXDEV || errno == ELOOP ? "outside the web root" : "";
    ::close(dir);
    return plain(404, "not found");
  }
  struct stat st {};
  // A folder can be opened for reading too, so the type is checked on the open descriptor.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    ::close(dir);
    return plain(404, "not found");
  }
  // A copy made at build time, when the client takes its coding.
  const std::string accept_encoding = h.joined("Accept-Encoding");
  std::string_view coding;
  // The order here is the preference: a client taking both gets br, even for "gzip;q=1.0,
  // br;q=0.1".
  for (const auto& [name, ext] : {std::pair<std::string_view, std::string_view>{"br", ".br"}, {"gzip", ".gz"}}) {
    if (!accepts(accept_encoding, name)) continue;
    const int packed = open_beneath(dir, relative + std::string(ext));
    struct stat pst {};
    if (packed >= 0 && ::fstat(packed, &pst) == 0 && S_ISREG(pst.st_mode)) {
      ::close(fd);
      // The copy takes over both descriptor and stat data, so size, tag and ranges below refer to
      // compressed bytes.
      fd = packed;
      st = pst;
      coding = name;
      break;
    }
    if (packed >= 0) ::close(packed);
  }
  // Vary only where copies exist, as a cache then keeps one answer per coding.
  bool variants = !coding.empty();
  // Asks without regard to what the client accepts: an uncompressed answer needs Vary as well when
  // a copy exists, or a cache could hand it to clients that take the coding.
  for (const char* ext : {".br", ".gz"}) {
    if (variants) break;
    const int packed = open_beneath(dir, relative + ext);
    variants = packed >= 0;
    if (packed >= 0) ::close(packed);
  }
  ::close(dir);

  const uint64_t size = static_cast<uint64_t>(st.st_size);
  char tag[96];
  // Size and modification time in nanoseconds, both in hex, then the coding. A br copy of 4096
  // bytes gets a tag starting "1000- and ending -br", so differently coded answers never share
  // one.
  std::snprintf(tag, sizeof tag, "\"%llx-%llx%s%.*s\"", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                    static_cast<unsigned long long>(st.st_mtim.tv_nsec),
                coding.empty() ? "" : "-", static_cast<int>(coding.size()), coding.data());
  std::string common = "ETag: ";
  common += tag;
  common += "\r\nCache-Control: ";
  // A content-named file may be kept for 365 days without asking; any other must be revalidated,
  // which the tag makes cheap.
  common += content_named(relative) ? "public, max-age=31536000, immutable" : "no-cache";
  common += variants ? "\r\nVary: Accept-Encoding" : "";
  common += "\r\nX-Content-Type-Options: nosniff\r\nContent-Security-Policy: ";
  common += kPolicy;
  common += "\r\n";

  const std::string if_none_match = h.joined("If-None-Match");
  // Comes before the range is looked at, so a client whose copy is current gets 304 even if it
  // also sent Range.
  if (!if_none_match.empty() && none_match_hits(if_none_match, tag)) {
    ::close(fd);
    status = 304;
    reply.bytes = "HTTP/1.1 304 Not Modified\r\n" + common + (reply.close ? "Connection: close\r\n\r\n" : "\r\n");
    return done();
  }
  RangeChoice choice;
  // If-Range names the copy the client holds part of; another one gets the whole.
  if (h.has("Range") && !head_only && (!h.has("If-Range") || h.header("If-Range") == tag)) {
    // The If-Range test above compares the whole text, so a date or a weak tag leads to the full
    // file.
    const std::string asked = h.joined("Range");
    choice = choose_range(asked.empty() ? " " : asked, size);
  }
  if (choice.kind == RangeChoice::unsatisfiable) {
    ::close(fd);
    status = 416;
    reply.bytes = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: " + content_range(choice, size) +
                  "\r\nContent-Length: 0\r\n" + common + (reply.close ? "Connection: close\r\n\r\n" : "\r\n");
    return done();
  }
  const bool part = choice.kind == RangeChoice::part;
  const uint64_t first = part ? choice.first : 0;
  const uint64_t length = part ? choice.length : size;
  status = part ? 206 : 200;
  std::string& out = reply.bytes;
  out.reserve(640);
  out = part ? "HTTP/1.1 206 Partial Content\r\nContent-Range: " + content_range(choice, size) + "\r\n"
             : std::string("HTTP/1.1 200 OK\r\n");
  out += "Content-Type: ";
  // Uses the requested name, not that of the opened copy: app.js sent from app.js.br stays
  // JavaScript, and Content-Encoding tells the rest.
  out += type_of(relative);
  out += "\r\nContent-Length: " + std::to_string(length) + "\r\nAccept-Ranges: bytes\r\n";
  if (!coding.empty()) {
    out += "Content-Encoding: ";
    out += coding;
    out += "\r\n";
  }
  out += common;
  if (reply.close) out += "Connection: close\r\n";
  out += "\r\n";
  // A small file goes out with its head in one write; a copy of it costs less than a second system call.
  if (!head_only && length > 0 && length <= kCopyAtMost) {
    // Remembers where the head ends, so that a failed read can cut the reply back to it.
    const size_t at = out.size();
    out.resize(at + length);
    const ssize_t n = ::pread(fd, out.data() + at, length, static_cast<off_t>(first));
    if (n != static_cast<ssize_t>(length)) {
      out.resize(at);
      // The descriptor goes along with the reply here and for large files, so it is not closed on
      // these paths.
      reply.file = FileBody(fd, first, length);  // shorter than its size said: the front ends the answer
      return done();
    }
    ::close(fd);
  } else if (head_only || length == 0) {
    ::close(fd);
  } else {
    reply.file = FileBody(fd, first, length);
  }
  return done();
}

std::string installed_web_root() {
  char exe[PATH_MAX];
  // readlink adds no terminating zero, so the path is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  std::string path(exe, static_cast<size_t>(n));
  path = path.substr(0, path.rfind('/'));  // the bin folder
  // Trace: /opt/tollix/bin/server became /opt/tollix/bin above and becomes /opt/tollix here,
  // giving /opt/tollix/share/tollix/web.
  path = path.substr(0, path.rfind('/'));
  return path + "/share/tollix/web";
}

}  // namespace tollix_server
