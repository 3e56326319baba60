#include "records/render.h"

#include <bit>
#include <cstring>

namespace records {
namespace {

__extension__ typedef unsigned __int128 u128;

constexpr uint64_t kTen15 = 1000000000000000ULL;
constexpr uint64_t kTen16 = 10000000000000000ULL;
constexpr uint64_t kTen17 = 100000000000000000ULL;

// 10^0 .. 10^19.
struct Pow10Table {
  uint64_t p[20];
  constexpr Pow10Table() : p() {
    p[0] = 1;
    for (int i = 1; i < 20; ++i) p[i] = p[i - 1] * 10;
  }
};
constexpr Pow10Table kPow10Table;
constexpr const uint64_t* kPow10 = kPow10Table.p;

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 5^0 .. 5^32; m * 5^32 < 2^53 * 2^74.4 still fits in 128 bits.
constexpr int kMaxFastPow5 = 32;
struct Pow5Table {
  u128 p[kMaxFastPow5 + 1];
  constexpr Pow5Table() : p() {
    p[0] = 1;
    for (int i = 1; i <= kMaxFastPow5; ++i) p[i] = p[i - 1] * 5;
  }
};
constexpr Pow5Table kPow5;

constexpr uint32_t kPow10u32[10] = {1,      10,      100,      1000,      10000,
                                    100000, 1000000, 10000000, 100000000, 1000000000};

// The integer part of T = m * 2^e * 10^s and whether its fraction is at least
// one half; T is known to lie below 2^64.
struct Scaled {
  uint64_t floor;
  bool half;
};

// The fast case: e < 0 and 0 <= s <= 32, so T = m * 5^s / 2^(-e-s) with the
// product in 128 bits. Covers every double from about 1e-17 to 2^53.
inline bool scale_fast(uint64_t m, int e, int s, Scaled* out) {
  if (e >= 0 || s < 0 || s > kMaxFastPow5) return false;
  const int shift = -e - s;
  if (shift < 1 || shift > 127) return false;
  const u128 p = kPow5.p[s] * m;
  const u128 hi = p >> shift;
  if (hi >> 64) {
    out->floor = ~0ULL;  // certainly too large; the caller adjusts s
    out->half = false;
    return true;
  }
  out->floor = static_cast<uint64_t>(hi);
  out->half = ((p >> (shift - 1)) & 1) != 0;
  return true;
}

// A little-endian natural number in 32-bit limbs. 40 limbs hold 1280 bits:
// enough for m * 5^339 (the smallest subnormal) and for 2^1024.
class Big {
 public:
  explicit Big(uint64_t v) : n_(0) {
    while (v != 0) {
      limb_[n_++] = static_cast<uint32_t>(v);
      v >>= 32;
    }
  }
  void mul_small(uint32_t f) {
    uint64_t carry = 0;
    for (int i = 0; i < n_; ++i) {
      const uint64_t t = static_cast<uint64_t>(limb_[i]) * f + carry;
      limb_[i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limb_[n_++] = static_cast<uint32_t>(carry);
  }
  void shl(int bits) {
    if (n_ == 0 || bits == 0) return;
    const int words = bits / 32, rest = bits % 32;
    int top = n_ + words;
    limb_[top] = 0;
    for (int i = n_ - 1; i >= 0; --i) {
      const uint64_t t = static_cast<uint64_t>(limb_[i]) << rest;
      limb_[i + words + 1] |= static_cast<uint32_t>(t >> 32);
      limb_[i + words] = static_cast<uint32_t>(t);
    }
    for (int i = 0; i < words; ++i) limb_[i] = 0;
    n_ = top + 1;
    trim();
  }
  // Divides in place and returns the remainder.
  uint32_t div_small(uint32_t dv) {
    uint64_t rem = 0;
    for (int i = n_ - 1; i >= 0; --i) {
      const uint64_t t = (rem << 32) | limb_[i];
      limb_[i] = static_cast<uint32_t>(t / dv);
      rem = t % dv;
    }
    trim();
    return static_cast<uint32_t>(rem);
  }
  bool bit(int i) const {
    if (i < 0 || i / 32 >= n_) return false;
    return ((limb_[i / 32] >> (i % 32)) & 1) != 0;
  }
  // Bits [from, from + 64) as a number; the caller has checked with
  // any_bit_from that nothing lies above them.
  uint64_t bits64(int from) const {
    uint64_t r = 0;
    for (int k = 0; k < 64; ++k)
      if (bit(from + k)) r |= 1ULL << k;
    return r;
  }
  bool any_bit_from(int from) const {
    const int w = from / 32;
    if (w >= n_) return false;
    if ((limb_[w] >> (from % 32)) != 0) return true;
    for (int i = w + 1; i < n_; ++i)
      if (limb_[i] != 0) return true;
    return false;
  }
  uint64_t low64() const {
    uint64_t r = 0;
    if (n_ > 0) r = limb_[0];
    if (n_ > 1) r |= static_cast<uint64_t>(limb_[1]) << 32;
    return r;
  }
  int size() const { return n_; }

 private:
  void trim() {
    while (n_ > 0 && limb_[n_ - 1] == 0) --n_;
  }
  uint32_t limb_[41];
  int n_;
};

// Exact T for any m, e, s with the bignum.
Scaled scale_exact(uint64_t m, int e, int s) {
  Scaled r{0, false};
  if (s >= 0) {
    // T = m * 5^s * 2^(e + s)
    Big b(m);
    int k = s;
    while (k >= 13) {
      b.mul_small(1220703125u);  // 5^13
      k -= 13;
    }
    uint32_t f = 1;
    for (int i = 0; i < k; ++i) f *= 5;
    b.mul_small(f);
    const int sh = e + s;
    if (sh >= 0) {
      if (sh >= 64 || b.size() > 2) {
        r.floor = ~0ULL;
        return r;
      }
      b.shl(sh);
      r.floor = b.size() > 2 ? ~0ULL : b.low64();
      return r;
    }
    const int down = -sh;
    if (b.any_bit_from(down + 64)) {
      r.floor = ~0ULL;
      return r;
    }
    r.floor = b.bits64(down);
    r.half = b.bit(down - 1);
    return r;
  }
  // s < 0: T = m * 2^e / 10^(-s). Dividing by 10^9 chunks and
  // then by the last power of ten: since that last divisor is even, the
  // fraction reaches one half exactly when its remainder reaches half of it.
  if (e < 0) return r;  // T < 2^53 / 10: certainly below 10^15
  Big b(m);
  b.shl(e);
  int k = -s;
  uint32_t last_div = 1, last_rem = 0;
  while (k > 0) {
    const int step = k >= 9 ? 9 : k;
    last_div = kPow10u32[step];
    last_rem = b.div_small(last_div);
    k -= step;
  }
  if (b.size() > 2) {
    r.floor = ~0ULL;
    return r;
  }
  r.floor = b.low64();
  r.half = last_rem >= last_div / 2;
  return r;
}

// 16 digits of x (10^15 <= x < 10^16) into out.
inline void write16(char* out, uint64_t x) {
  uint32_t hi = static_cast<uint32_t>(x / 100000000u);
  uint32_t lo = static_cast<uint32_t>(x % 100000000u);
  for (int i = 3; i >= 0; --i) {
    const uint32_t p = lo % 100;
    lo /= 100;
    std::memcpy(out + 8 + 2 * i, kPairs + 2 * p, 2);
  }
  for (int i = 3; i >= 0; --i) {
    const uint32_t p = hi % 100;
    hi /= 100;
    std::memcpy(out + 2 * i, kPairs + 2 * p, 2);
  }
}

inline void fill(char* out, int count, char c) {
  for (int i = 0; i < count; ++i) out[i] = c;
}

inline int asterisks(char* out, int w) {
  fill(out, w, '*');
  return w;
}

// The digit of D at position i, with the zeros that follow its end.
inline char digit_at(const DecimalDigits& dd, int i) {
  return i < dd.count ? dd.digits[i] : '0';
}

// The 16 significant digits of |v|, rounded half up at the 16th, as an
// integer: |v| is about x * 10^(q - 16), with 10^15 <= x < 10^16 unless v is
// zero (x = 0, q = 0).
struct Digits16 {
  uint64_t x;
  int q;
  bool negative;
};

Digits16 digits16(double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  const bool neg = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t m = bits & ((1ULL << 52) - 1);
  int e;
  if (biased == 0) {
    if (m == 0) return Digits16{0, 0, false};
    e = -1074;
  } else {
    // Infinities and NaNs cannot reach a write (every overflow or invalid
    // operation ends the run first); they come out as digits of the largest
    // exponent rather than as anything undefined.
    m |= 1ULL << 52;
    e = biased - 1075;
  }
  // v = m * 2^e lies in [2^b2, 2^(b2+1)); log10(v) therefore lies within one
  // of floor(b2 * log10 2), which gives q - 1 or q - 2.
  const int b2 = e + 63 - std::countl_zero(m);
  int q = ((b2 * 1262611) >> 22) + 1;  // floor(b2 * log10 2) + 1, |b2| <= 1100
  // One scaling takes both candidates for q: the integer part of v 10^(16-q)
  // then has 16 or 17 digits, and of 17 the last decides the rounding (the
  // fraction below it cannot lift a digit under 5 to one half). The bound
  // only keeps a fault in the estimate from turning into a hang.
  Scaled t;
  for (int tries = 0; tries < 4; ++tries) {
    const int s = 16 - q;
    if (!scale_fast(m, e, s, &t)) t = scale_exact(m, e, s);
    if (t.floor >= kTen17) {
      ++q;
    } else if (t.floor < kTen15) {
      --q;
    } else {
      break;
    }
  }
  uint64_t x;
  if (t.floor >= kTen16) {
    x = t.floor / 10 + (t.floor % 10 >= 5 ? 1 : 0);
    ++q;
  } else {
    x = t.floor + (t.half ? 1 : 0);
  }
  if (x == kTen16) {
    x = kTen15;
    ++q;
  }
  return Digits16{x, q, neg};
}

// The last `count` digits of x, leading zeros included, into the `count`
// bytes before `end`; returns where they start, and leaves in x what lies
// above them.
inline char* write_digits_before(char* end, uint64_t& x, int count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (x % 100), 2);
    x /= 100;
  }
  if (count == 1) {
    *--end = static_cast<char>('0' + x % 10);
    x /= 10;
  }
  return end;
}

// Division by 10^k as a multiplication, for x < 2^54 and 1 <= k <= 16:
// with 2^L >= 2^54 10^k and M = ceil(2^L / 10^k), x M / 2^L exceeds x / 10^k
// by less than 1 / 10^k, which never reaches the next integer.
struct Reciprocal {
  uint64_t multiplier;
  int shift;  // L - 64
};
struct ReciprocalTable {
  Reciprocal r[17];
  constexpr ReciprocalTable() : r() {
    for (int k = 1; k <= 16; ++k) {
      const uint64_t divisor = Pow10Table().p[k];
      int shift = 0;
      while ((static_cast<u128>(1) << (64 + shift)) < (static_cast<u128>(divisor) << 54)) ++shift;
      const u128 power = static_cast<u128>(1) << (64 + shift);
      r[k].multiplier = static_cast<uint64_t>((power + divisor - 1) / divisor);
      r[k].shift = shift;
    }
  }
};
constexpr ReciprocalTable kReciprocals;

// x < 10^16 rounded half up at its k-th last digit and divided by 10^k,
// 0 <= k <= 16.
inline uint64_t round_off(uint64_t x, int k) {
  if (k == 0) return x;
  const Reciprocal& r = kReciprocals.r[k];
  const uint64_t quotient =
      static_cast<uint64_t>((static_cast<u128>(x) * r.multiplier) >> 64) >> r.shift;
  const uint64_t remainder = x - quotient * kPow10[k];
  return quotient + (remainder >= kPow10[k] / 2 ? 1 : 0);
}

}  // namespace

DecimalDigits decimal_digits(double v) {
  DecimalDigits dd;
  const Digits16 t = digits16(v);
  if (t.x == 0) {
    dd.digits[0] = '0';
    dd.digits[1] = '\0';
    dd.count = 1;
    dd.q = 0;
    dd.negative = false;
    return dd;
  }
  write16(dd.digits, t.x);
  int count = 16;
  while (count > 1 && dd.digits[count - 1] == '0') --count;
  dd.digits[count] = '\0';
  dd.count = count;
  dd.q = t.q;
  dd.negative = t.negative;
  return dd;
}

void round_digits(DecimalDigits& d, int n, int limit) {
  if (n > limit) n = limit;
  if (n < 0) n = 0;
  if (d.count <= n) return;
  const bool up = d.digits[n] >= '5';
  int count = n;
  if (up) {
    int i = n - 1;
    while (i >= 0 && d.digits[i] == '9') --i;
    if (i < 0) {
      d.digits[0] = '1';
      count = 1;
      ++d.q;
    } else {
      ++d.digits[i];
      count = i + 1;
    }
  }
  d.count = count;
  d.digits[count] = '\0';
}

int render_integer(char* out, int32_t value, int w) {
  if (w <= 0) return 0;
  char buf[12];
  int len = 0;
  const bool neg = value < 0;
  uint32_t mag = neg ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    buf[11 - len++] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  if (neg) buf[11 - len++] = '-';
  if (len > w) return asterisks(out, w);
  fill(out, w - len, ' ');
  std::memcpy(out + w - len, buf + 12 - len, len);
  return w;
}

namespace {

// "." and d zeros: a value too small for any digit to show, or zero.
int point_and_zeros(char* out, int w, int d) {
  if (d + 1 > w) return asterisks(out, w);
  fill(out, w - d - 1, ' ');
  out[w - d - 1] = '.';
  fill(out + w - d, d, '0');
  return w;
}

// Below 10^-(d+2) a value has q <= -d - 1 however its 16 digits round (up
// to 10^-(d+1) at most), so F with d decimals shows it as point and zeros.
constexpr double kShowsNoDigitBelow[] = {1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,
                                         1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                         1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
constexpr int kShowsNoDigitCount =
    static_cast<int>(sizeof kShowsNoDigitBelow / sizeof kShowsNoDigitBelow[0]);

// The digit rules of Fw.d worked through D held as characters; for the
// fields whose digits do not fit the integer form of render_fixed.
int render_fixed_digits(char* out, double value, int w, int d, int scale, bool single) {
  DecimalDigits dd = decimal_digits(value);
  const bool zero = dd.count == 1 && dd.digits[0] == '0';
  // kP with F shows the value times 10^k, which only moves the exponent.
  if (!zero) dd.q += scale;
  // Too small for any digit to show: no sign, as for zero.
  if (!zero && dd.q < -d) return point_and_zeros(out, w, d);
  const int q0 = dd.q;
  int n = dd.q + d;
  round_digits(dd, n, single ? 7 : 16);
  if (dd.q != q0) ++n;
  const int q = dd.q;
  const int int_digits = q > 0 ? q : 0;
  const int len = (dd.negative ? 1 : 0) + int_digits + 1 + d;
  if (len > w) return asterisks(out, w);
  char* p = out;
  fill(p, w - len, ' ');
  p += w - len;
  if (dd.negative) *p++ = '-';
  int next = 0;  // digits of D used so far
  for (; next < int_digits; ++next) *p++ = digit_at(dd, next);
  *p++ = '.';
  if (q < 0) {
    fill(p, -q, '0');
    p += -q;
  }
  for (; next < n; ++next) *p++ = digit_at(dd, next);
  return w;
}

}  // namespace

int render_fixed(char* out, double value, int w, int d, int scale, bool single) {
  if (w <= 0) return 0;
  if (d < 0) return asterisks(out, w);
  // The magnitude compared as bits: no floating-point comparison, which a
  // NaN would fault on with the traps unmasked.
  const uint64_t magnitude = std::bit_cast<uint64_t>(value) & ~(1ULL << 63);
  if (scale == 0 && d < kShowsNoDigitCount && magnitude != 0 &&
      magnitude < std::bit_cast<uint64_t>(kShowsNoDigitBelow[d])) {
    return point_and_zeros(out, w, d);
  }
  Digits16 t = digits16(value);
  // kP with F shows the value times 10^k, which only moves the exponent.
  if (t.x != 0) t.q += scale;
  if (t.x != 0 && t.q < -d) return point_and_zeros(out, w, d);
  const int n = t.q + d;  // digits shown, 0 or more
  if (n > 19 || d > 19) return render_fixed_digits(out, value, w, d, scale, single);
  // The field as the integer F = value * 10^d: D rounded half up to n digits
  // (at most the limit), then the zeros that follow the end of D.
  const int limit = single ? 7 : 16;
  const int kept = n < limit ? n : limit;
  const uint64_t rounded = round_off(t.x, 16 - kept);
  int q = t.q;
  if (rounded == kPow10[kept]) ++q;  // the carry out of the first digit
  const uint64_t shown = rounded * kPow10[n - kept];
  const int int_digits = q > 0 ? q : 0;
  const int len = (t.negative ? 1 : 0) + int_digits + 1 + d;
  if (len > w) return asterisks(out, w);
  // From the right: the decimals, the point, the integer part. Each byte is
  // stored once, where it stays.
  uint64_t rest = shown;
  char* p = write_digits_before(out + w, rest, d);
  *--p = '.';
  p = write_digits_before(p, rest, int_digits);
  if (t.negative) *--p = '-';
  fill(out, static_cast<int>(p - out), ' ');
  return w;
}

int render_exponent(char* out, double value, int w, int d, int scale, char letter,
                    bool single) {
  if (w <= 0) return 0;
  // Significant digits shown: d + 1 with k digits before the point for
  // 0 < k < d + 2; d + k after "0." and -k zeros for -d < k <= 0.
  int n;
  if (scale > 0) {
    if (scale >= d + 2) return asterisks(out, w);
    n = d + 1;
  } else {
    if (scale <= -d) return asterisks(out, w);
    n = d + scale;
  }
  if (d < 0) return asterisks(out, w);
  DecimalDigits dd = decimal_digits(value);
  const bool zero = dd.count == 1 && dd.digits[0] == '0';
  round_digits(dd, n, single ? 7 : 16);
  const int expo = zero ? 0 : dd.q - scale;
  const int mag = expo < 0 ? -expo : expo;
  if (mag > 999) return asterisks(out, w);
  const int exp_len = 4;  // letter, sign, two digits; or sign, three digits
  // Zero has a single digit to show before the point, whatever k asks for.
  const int before = scale > 0 ? (zero ? 1 : scale) : 0;
  const int after = scale > 0 ? d - scale + 1 : d;
  const int sign_len = dd.negative ? 1 : 0;
  int len = sign_len + before + 1 + after + exp_len;
  // The zero before the point of the 0.ddd form is shown when there is room.
  bool lead_zero = false;
  if (scale <= 0 && len < w) {
    lead_zero = true;
    ++len;
  }
  if (len > w) return asterisks(out, w);
  char* p = out;
  fill(p, w - len, ' ');
  p += w - len;
  if (dd.negative) *p++ = '-';
  int next = 0;
  if (lead_zero) *p++ = '0';
  for (int i = 0; i < before; ++i) *p++ = digit_at(dd, next++);
  *p++ = '.';
  if (scale < 0) {
    fill(p, -scale, '0');
    p += -scale;
  }
  const int tail = scale > 0 ? after : n;
  for (int i = 0; i < tail; ++i) *p++ = digit_at(dd, next++);
  if (mag <= 99) {
    *p++ = letter;
    *p++ = expo < 0 ? '-' : '+';
    *p++ = static_cast<char>('0' + mag / 10);
    *p++ = static_cast<char>('0' + mag % 10);
  } else {
    *p++ = expo < 0 ? '-' : '+';
    *p++ = static_cast<char>('0' + mag / 100);
    *p++ = static_cast<char>('0' + mag / 10 % 10);
    *p++ = static_cast<char>('0' + mag % 10);
  }
  return w;
}

int render_text(char* out, const char* text, int len, int w) {
  if (w <= 0) return 0;
  if (len < 0) len = 0;
  if (w > len) {
    fill(out, w - len, ' ');
    std::memcpy(out + w - len, text, len);
  } else {
    std::memcpy(out, text, w);
  }
  return w;
}

}  // namespace records
