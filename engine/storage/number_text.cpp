// Number text of the INI service, written and read through the C library only: the browser's C++ library has no
// floating-point to_chars/from_chars, and the files must read the same on every build.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/storage/storage.h"

namespace eng {

namespace {

// A decimal value digits * 10^exp10 with no trailing zeros in digits.
struct Decimal {
  uint64_t digits = 0;
  int exp10 = 0;
};

Decimal trimmed(uint64_t digits, int exp10) {
  while (digits != 0 && digits % 10 == 0) digits /= 10, ++exp10;
  return {digits, exp10};
}

// Plain text strtod reads exactly (no formatting choices), for the round-trip test.
std::string exact_text(const Decimal& d) { return std::to_string(d.digits) + "e" + std::to_string(d.exp10); }

bool reads_back(const Decimal& d, double v) { return std::strtod(exact_text(d).c_str(), nullptr) == v; }

// v correctly rounded to n significant digits (not trimmed).
Decimal rounded(double v, int n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*e", n - 1, v);  // "d.ddde+XX"
  Decimal d;
  const char* p = buf;
  for (; *p != 'e'; ++p)
    if (*p != '.') d.digits = d.digits * 10 + static_cast<uint64_t>(*p - '0');
  d.exp10 = std::atoi(p + 1) - (n - 1);
  return d;
}

// The fewest significant digits that read back as v (v > 0, finite), and among those the one nearest v. The
// correctly rounded n-digit value is the nearest; when it falls just outside v's rounding interval (narrower on
// one side at a power of two), its neighbour on the other side may still fall inside.
Decimal shortest(double v) {
  for (int n = 1; n < 17; ++n) {
    const Decimal r = rounded(v, n);
    const Decimal nearest = trimmed(r.digits, r.exp10);
    if (reads_back(nearest, v)) return nearest;
    const bool below = std::strtod(exact_text(r).c_str(), nullptr) < v;
    const Decimal beside = trimmed(below ? r.digits + 1 : r.digits - 1, r.exp10);
    if (reads_back(beside, v)) return beside;
  }
  const Decimal r = rounded(v, 17);  // seventeen digits always read back
  return trimmed(r.digits, r.exp10);
}

std::string fixed_form(const std::string& d, int point) {
  // point: how many of the digits stand before the decimal point (less than all of them).
  if (point <= 0) return "0." + std::string(static_cast<size_t>(-point), '0') + d;
  return d.substr(0, static_cast<size_t>(point)) + "." + d.substr(static_cast<size_t>(point));
}

std::string scientific_form(const std::string& d, int point) {
  const int x = point - 1;
  char exp[16];
  std::snprintf(exp, sizeof exp, "e%c%02d", x < 0 ? '-' : '+', x < 0 ? -x : x);
  return d.size() == 1 ? d + exp : d.substr(0, 1) + "." + d.substr(1) + exp;
}

}  // namespace

std::string number_text(double v) {
  if (!std::isfinite(v) || v == 0) return "0";  // also "-0"; an infinity would read back as not a number anyway
  const std::string sign = v < 0 ? "-" : "";
  const double a = std::fabs(v);
  const Decimal d = shortest(a);
  const std::string digits = std::to_string(d.digits);
  const int point = static_cast<int>(digits.size()) + d.exp10;
  // A whole number written out in full is as long as its shortest digits padded with zeros, and it is exact: the
  // nearer of the two.
  char whole[320];
  if (point >= static_cast<int>(digits.size())) std::snprintf(whole, sizeof whole, "%.0f", a);
  const std::string fixed = point >= static_cast<int>(digits.size()) ? whole : fixed_form(digits, point);
  if (a == std::trunc(a) && a < 1e17) return sign + fixed;
  // The shorter of the two forms; the fixed one when they are as long.
  const std::string sci = scientific_form(digits, point);
  return sign + (fixed.size() <= sci.size() ? fixed : sci);
}

double parse_number(const std::string& s) {
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Only plain decimal text is a number here: a second sign, leading space after the sign, hexadecimal, "inf" and
  // "nan" are not (strtod would take them). "0x10" reads as its leading 0.
  if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) return 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return 0;
  errno = 0;
  const double v = std::strtod(p, nullptr);
  // Past the largest number, or so small that nothing is left of it: not a number, rather than an infinity or 0.
  if (!std::isfinite(v) || (errno == ERANGE && v == 0)) return 0;
  return negative ? -v : v;
}

}  // namespace eng
