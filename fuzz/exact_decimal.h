// The exact decimal expansion of a double and the field texts of Fw.d
// (scale factor 0), Ew.d (scale factor 1) and Iw built from it, following
// the field rules step by step. It shares nothing with records/render.cc:
// the value is expanded in full with decimal (base 10^9) arithmetic and
// every rounding is done on the digit string, so the differential fuzz
// target compares two computations that can only agree by being right.
#ifndef FUZZ_EXACT_DECIMAL_H_
#define FUZZ_EXACT_DECIMAL_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace exact_decimal {

// A finite non-zero |v| is 0.S x 10^q with S its complete digit string (no
// leading zero); zero is S = "" and q = 0.
struct Expansion {
  std::string digits;
  int q = 0;
  bool negative = false;
};

// Multiplies the base-10^9 number (least significant limb first) by f.
inline void multiply(std::vector<uint32_t>& limbs, uint32_t f) {
  uint64_t carry = 0;
  for (uint32_t& l : limbs) {
    const uint64_t t = static_cast<uint64_t>(l) * f + carry;
    l = static_cast<uint32_t>(t % 1000000000u);
    carry = t / 1000000000u;
  }
  while (carry != 0) {
    limbs.push_back(static_cast<uint32_t>(carry % 1000000000u));
    carry /= 1000000000u;
  }
}

inline std::string to_text(const std::vector<uint32_t>& limbs) {
  std::string s;
  for (size_t i = limbs.size(); i-- > 0;) {
    std::string part = std::to_string(limbs[i]);
    if (i + 1 != limbs.size()) part.insert(0, 9 - part.size(), '0');
    s += part;
  }
  const size_t first = s.find_first_not_of('0');
  return first == std::string::npos ? "" : s.substr(first);
}

// v = m x 2^e exactly; for e < 0 that is m x 5^-e / 10^-e.
inline Expansion expand(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  Expansion x;
  x.negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  if (biased != 0) m |= uint64_t{1} << 52;
  const int e = biased == 0 ? -1074 : biased - 1075;
  if (m == 0) {
    x.negative = false;
    return x;
  }
  std::vector<uint32_t> limbs;
  for (uint64_t t = m; t != 0; t /= 1000000000u) {
    limbs.push_back(static_cast<uint32_t>(t % 1000000000u));
  }
  int power_of_ten = 0;
  if (e >= 0) {
    // Factors below 2^31 keep limb x factor + carry within 64 bits.
    for (int k = e; k > 0; k -= 29) multiply(limbs, 1u << (k < 29 ? k : 29));
  } else {
    for (int k = -e; k > 0; k -= 13) {
      uint32_t f = 1;
      for (int i = 0; i < (k < 13 ? k : 13); ++i) f *= 5;
      multiply(limbs, f);
    }
    power_of_ten = e;
  }
  std::string s = to_text(limbs);
  x.q = static_cast<int>(s.size()) + power_of_ten;
  const size_t last = s.find_last_not_of('0');
  s.erase(last + 1);
  x.digits = s;
  return x;
}

// D of the field rules: the first 16 significant digits of the exact value,
// rounded half up at the 16th, trailing zeros dropped; zero is "0".
struct Digits {
  std::string d;
  int q = 0;
  bool negative = false;
};

// Adds one to the last digit of s, carrying to the left; true when the
// carry ran out of the first digit (s then is "1" followed by zeros).
inline bool increment(std::string& s) {
  for (size_t i = s.size(); i-- > 0;) {
    if (s[i] != '9') {
      ++s[i];
      return false;
    }
    s[i] = '0';
  }
  s.insert(s.begin(), '1');
  s.pop_back();
  return true;
}

inline void drop_trailing_zeros(std::string& s) {
  while (s.size() > 1 && s.back() == '0') s.pop_back();
}

inline Digits digits_of(double v) {
  const Expansion x = expand(v);
  Digits r;
  if (x.digits.empty()) {
    r.d = "0";
    return r;
  }
  r.negative = x.negative;
  r.q = x.q;
  r.d = x.digits.substr(0, 16);
  if (x.digits.size() > 16 && x.digits[16] >= '5' && increment(r.d)) ++r.q;
  drop_trailing_zeros(r.d);
  return r;
}

// Rounding D to n digits, n limited to `limit` (16, or 7 for single).
inline void round_to(Digits& g, int n, int limit) {
  if (n > limit) n = limit;
  if (n < 0) n = 0;
  if (static_cast<int>(g.d.size()) <= n) return;
  const bool up = g.d[n] >= '5';
  g.d.resize(n);
  if (n == 0) {
    if (up) {
      g.d = "1";
      ++g.q;
    }
    return;
  }
  if (up && increment(g.d)) ++g.q;
}

inline char digit(const Digits& g, int i) {
  return i < static_cast<int>(g.d.size()) ? g.d[i] : '0';
}

inline std::string fit(const std::string& text, int w) {
  if (static_cast<int>(text.size()) > w) return std::string(w, '*');
  return std::string(w - text.size(), ' ') + text;
}

inline bool is_zero(const Digits& g) { return g.d == "0" && g.q == 0; }

// Fw.d with scale factor 0.
inline std::string fixed(double v, int w, int d, bool single) {
  Digits g = digits_of(v);
  const bool zero = is_zero(g);
  if (!zero && g.q < -d) return fit("." + std::string(d, '0'), w);
  int n = g.q + d;
  const int q_before = g.q;
  round_to(g, n, single ? 7 : 16);
  if (g.q != q_before) ++n;
  std::string t = g.negative ? "-" : "";
  int used = 0;
  for (; used < g.q; ++used) t += digit(g, used);
  t += '.';
  if (g.q < 0) t += std::string(-g.q, '0');
  for (; used < n; ++used) t += digit(g, used);
  return fit(t, w);
}

// Ew.d with scale factor 1 (letter E or D).
inline std::string exponent(double v, int w, int d, char letter, bool single) {
  Digits g = digits_of(v);
  const bool zero = is_zero(g);
  round_to(g, d + 1, single ? 7 : 16);
  std::string t = g.negative ? "-" : "";
  t += digit(g, 0);
  t += '.';
  for (int i = 1; i <= d; ++i) t += digit(g, i);
  const int e = zero ? 0 : g.q - 1;
  const int mag = e < 0 ? -e : e;
  const std::string sign = e < 0 ? "-" : "+";
  std::string digits = std::to_string(mag);
  if (mag <= 99) {
    t += letter + sign + std::string(2 - digits.size(), '0') + digits;
  } else {
    t += sign + std::string(3 - digits.size(), '0') + digits;
  }
  return fit(t, w);
}

// Iw.
inline std::string integer(int32_t value, int w) {
  const int64_t v = value;
  const std::string t = v < 0 ? "-" + std::to_string(-v) : std::to_string(v);
  return fit(t, w);
}

}  // namespace exact_decimal

#endif  // FUZZ_EXACT_DECIMAL_H_
