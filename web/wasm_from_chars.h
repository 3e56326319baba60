// std::from_chars of double and long double for the kit's observation
// reader in the WebAssembly module: Debian's emscripten ships libc++ 13,
// which lacks them. Included ahead of those sources alone. It reads the
// form the native library reads (an optional '-', digits with a point,
// an exponent, inf, nan) and, as it does, says out of range only where the
// value rounds to 0 or to infinity.
#ifndef WEB_WASM_FROM_CHARS_H_
#define WEB_WASM_FROM_CHARS_H_

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace web_from_chars {

inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline bool same_letters(const char* p, const char* last, const char* word) {
  for (; *word; ++p, ++word) {
    if (p == last || (*p | 0x20) != *word) return false;
  }
  return true;
}

// The end of the number at `first`, or `first` when there is none; whether
// a digit before the exponent is not 0.
inline const char* scan(const char* first, const char* last, bool& nonzero, bool& special) {
  const char* p = first;
  nonzero = false;
  special = false;
  if (p != last && *p == '-') ++p;
  if (same_letters(p, last, "infinity")) { special = true; return p + 8; }
  if (same_letters(p, last, "inf")) { special = true; return p + 3; }
  if (same_letters(p, last, "nan")) {
    special = true;
    p += 3;
    if (p != last && *p == '(') {
      const char* q = p + 1;
      while (q != last && (digit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_')) ++q;
      if (q != last && *q == ')') return q + 1;
    }
    return p;
  }
  int digits = 0;
  for (; p != last && digit(*p); ++p, ++digits) nonzero = nonzero || *p != '0';
  if (p != last && *p == '.') {
    ++p;
    for (; p != last && digit(*p); ++p, ++digits) nonzero = nonzero || *p != '0';
  }
  if (digits == 0) return first;
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && digit(*q)) {
      while (q != last && digit(*q)) ++q;
      p = q;
    }
  }
  return p;
}

template <class Real, class Read>
std::from_chars_result read(const char* first, const char* last, Real& value, Read strto) {
  bool nonzero = false, special = false;
  const char* end = scan(first, last, nonzero, special);
  if (end == first) return {first, std::errc::invalid_argument};
  const std::string text(first, end);
  const Real v = strto(text.c_str());
  if (!special && (std::isinf(v) || (v == 0 && nonzero))) return {end, std::errc::result_out_of_range};
  value = v;
  return {end, std::errc()};
}

}  // namespace web_from_chars

namespace std {

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return web_from_chars::read(first, last, value,
                              [](const char* s) { return std::strtod(s, nullptr); });
}

inline from_chars_result from_chars(const char* first, const char* last, long double& value,
                                    chars_format = chars_format::general) {
  return web_from_chars::read(first, last, value,
                              [](const char* s) { return std::strtold(s, nullptr); });
}

}  // namespace std

#endif  // WEB_WASM_FROM_CHARS_H_
