// What a route answers, and that answer written as HTTP/1.1 bytes.
#include "http_answer.h"

#include <strings.h>
#include <zlib.h>

#include <charconv>

namespace tollix_server {

namespace {

// A 64-bit value has at most 20 digits, so the 24 characters cannot run out and the conversion's
// error code is not looked at.
void append_number(std::string& out, size_t value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, static_cast<size_t>(end - text));
}

// Worth it only for the larger texts a browser fetches; the game's answers
// are a few hundred bytes and its client asks for no encoding.
bool compressible(std::string_view type, size_t size) {
  // Only the start of the type is compared, so "text/html; charset=utf-8" counts as well.
  return size >= 1024 && (type.substr(0, 9) == "text/html" || type.substr(0, 8) == "text/css");
}

bool accepts_gzip(std::string_view accept) {
  for (size_t at = 0; at < accept.size();) {
    size_t end = accept.find(',', at);
    if (end == std::string_view::npos) end = accept.size();
    std::string_view item = accept.substr(at, end - at);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    // Cuts the parameters off: in "deflate, gzip;q=1.0" the second item, its leading space
    // removed, leaves the coding "gzip".
    const std::string_view coding = item.substr(0, item.find(';'));
    if (coding.size() >= 4 && strncasecmp(coding.data(), "gzip", 4) == 0 &&
        item.find("q=0") == std::string_view::npos) {
      return true;
    }
    at = end + 1;
  }
  return false;
}

bool gzip(std::string_view in, std::string& out) {
  z_stream z{};
  // To zlib, 15 is the largest window and the added 16 asks for a gzip header and trailer instead
  // of zlib's own.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // Room for the worst case lets the single Z_FINISH call below complete; the string is cut to the
  // bytes really written afterwards.
  out.resize(deflateBound(&z, in.size()));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return r == Z_STREAM_END;
}

}  // namespace

const char* status_text(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // A status without a text of its own still gets a reason phrase: 204 gives "OK", 502 gives
    // "Error".
    default: return status < 400 ? "OK" : "Error";
  }
}

AnswerFraming AnswerFraming::of(const HttpRequest& request, bool close, int keep_alive_seconds,
                                size_t keep_alive_max) {
  return AnswerFraming{close, keep_alive_seconds, keep_alive_max, request.method == "HEAD",
                       accepts_gzip(request.header("Accept-Encoding"))};
}

// Appends without clearing `out`, so answers can be gathered one after another in the same buffer.
void write_answer(const Answer& answer, const AnswerFraming& framing, std::string& out) {
  std::string packed;
  const std::string_view content = answer.content();
  // The cheap tests come first, so nothing is compressed needlessly; if gzip() fails, the plain
  // content goes out with no encoding header.
  const bool zipped = framing.gzip && compressible(answer.content_type, content.size()) && gzip(content, packed);
  const std::string_view body = zipped ? std::string_view(packed) : content;
  out += "HTTP/1.1 ";
  append_number(out, static_cast<size_t>(answer.status));
  out += ' ';
  out += status_text(answer.status);
  out += "\r\nContent-Type: ";
  out += answer.content_type;
  out += "\r\nContent-Length: ";
  // Counts the body as sent, after any compression. A HEAD answer takes the same path, so it
  // announces the length the matching GET would have.
  append_number(out, body.size());
  if (zipped) out += "\r\nContent-Encoding: gzip\r\nVary: Accept-Encoding";
  if (framing.close) {
    out += "\r\nConnection: close";
  } else {
    out += "\r\nKeep-Alive: timeout=";
    append_number(out, static_cast<size_t>(framing.keep_alive_seconds));
    out += ", max=";
    append_number(out, framing.keep_alive_max);
  }
  for (const auto& [name, value] : answer.headers) {
    out += "\r\n";
    out += name;
    out += ": ";
    out += value;
  }
  // Each header above begins with its line break and leaves its own line open; this ends the last
  // one and adds the empty line before the body.
  out += "\r\n\r\n";
  if (!framing.head) out += body;
}

}  // namespace tollix_server
