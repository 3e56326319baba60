// Checks the committed GLQ.PTS on its own terms: its record framing and
// field layout, and every root and weight against a reference computed here
// in binary128 arithmetic, independently of the decimal generator script.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

__extension__ typedef __float128 Quad;

constexpr std::array<int, 5> kOrders = {4, 20, 60, 104, 256};
constexpr std::size_t kHeadingRecords = 7;
constexpr std::size_t kTotalRecords = 121;
constexpr std::size_t kFieldWidth = 20;
constexpr std::size_t kFieldsPerRecord = 4;
constexpr std::size_t kDataRecordLength = kFieldWidth * kFieldsPerRecord;

int RecordsPerHalf(int n) { return (n + 7) / 8; }

// Index of the first root record of the table for n.
std::size_t FirstRecordOf(int n) {
  std::size_t index = kHeadingRecords;
  for (int order : kOrders) {
    if (order == n) return index;
    index += 2 * static_cast<std::size_t>(RecordsPerHalf(order));
  }
  return index;
}

struct FileImage {
  std::string bytes;
  std::vector<std::string> records;  // without the CR LF
  bool framing_ok = true;            // every record ends in CR LF, no stray CR
  std::string framing_error;
};

const FileImage& Glq() {
  static const FileImage image = [] {
    FileImage img;
    std::ifstream in(SOURCE_DIR "/quadrature/GLQ.PTS", std::ios::binary);
    img.bytes.assign(std::istreambuf_iterator<char>(in), {});
    std::size_t start = 0;
    while (start < img.bytes.size()) {
      std::size_t lf = img.bytes.find('\n', start);
      if (lf == std::string::npos) {
        img.framing_ok = false;
        img.framing_error = "last record has no line feed";
        img.records.push_back(img.bytes.substr(start));
        break;
      }
      if (lf == start || img.bytes[lf - 1] != '\r') {
        img.framing_ok = false;
        img.framing_error = "record " + std::to_string(img.records.size() + 1) +
                            " ends in a bare line feed";
      }
      std::size_t end = (lf > start && img.bytes[lf - 1] == '\r') ? lf - 1 : lf;
      std::string record = img.bytes.substr(start, end - start);
      if (record.find('\r') != std::string::npos) {
        img.framing_ok = false;
        img.framing_error = "stray carriage return in record " +
                            std::to_string(img.records.size() + 1);
      }
      img.records.push_back(record);
      start = lf + 1;
    }
    return img;
  }();
  return image;
}

// One field as written: a point, 16 digits, D and a decimal exponent.
struct Field {
  bool blank = false;
  bool well_formed = false;
  std::uint64_t digits = 0;  // the 16 significant digits as an integer
  int exponent = 0;          // value = 0.digits * 10^exponent
  double value = 0.0;        // as a D20.0 read would store it
};

Field ParseField(const std::string& text) {
  Field f;
  std::size_t pos = text.find_first_not_of(' ');
  if (pos == std::string::npos) {
    f.blank = true;
    return f;
  }
  if (text[pos] != '.') return f;
  ++pos;
  std::size_t first_digit = pos;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    f.digits = f.digits * 10 + static_cast<std::uint64_t>(text[pos] - '0');
    ++pos;
  }
  if (pos - first_digit != 16 || text[first_digit] == '0') return f;
  if (pos >= text.size() || text[pos] != 'D') return f;
  ++pos;
  bool negative = pos < text.size() && text[pos] == '-';
  if (negative) ++pos;
  if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return f;
  // No leading zero, no "-0": one spelling for each exponent.
  if (text[pos] == '0' && (negative || pos + 1 != text.size())) return f;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    f.exponent = f.exponent * 10 + (text[pos] - '0');
    ++pos;
  }
  if (pos != text.size()) return f;
  if (negative) f.exponent = -f.exponent;
  // glibc's strtod rounds correctly, as the field reader must.
  std::string c_form = text.substr(text.find('.'));
  c_form[c_form.find('D')] = 'E';
  f.value = std::strtod(c_form.c_str(), nullptr);
  f.well_formed = true;
  return f;
}

struct Table {
  std::vector<Field> roots;
  std::vector<Field> weights;
  std::vector<Field> padding;  // fields beyond N/2 in each half
};

Table TableOf(int n) {
  Table t;
  const FileImage& img = Glq();
  std::size_t first = FirstRecordOf(n);
  std::size_t per_half = static_cast<std::size_t>(RecordsPerHalf(n));
  std::size_t half = static_cast<std::size_t>(n / 2);
  for (std::size_t r = 0; r < 2 * per_half; ++r) {
    const std::string& rec = img.records.at(first + r);
    for (std::size_t k = 0; k < kFieldsPerRecord; ++k) {
      std::size_t col = k * kFieldWidth;
      Field f = ParseField(col < rec.size() ? rec.substr(col, kFieldWidth) : "");
      std::size_t m = (r % per_half) * kFieldsPerRecord + k;
      if (m >= half) {
        t.padding.push_back(f);
      } else if (r < per_half) {
        t.roots.push_back(f);
      } else {
        t.weights.push_back(f);
      }
    }
  }
  return t;
}

// Reference rule in binary128: Newton on the three-term recurrence, started
// from the usual cosine estimate of the m-th root, largest first.
struct ReferenceRule {
  std::vector<Quad> roots;
  std::vector<Quad> weights;
};

void LegendreWithDerivative(int n, Quad x, Quad& p, Quad& dp) {
  Quad prev = 1;
  p = x;
  for (int k = 1; k < n; ++k) {
    Quad next = ((2 * k + 1) * x * p - k * prev) / (k + 1);
    prev = p;
    p = next;
  }
  dp = n * (x * p - prev) / (x * x - 1);
}

ReferenceRule Reference(int n) {
  ReferenceRule rule;
  const long double pi = 3.14159265358979323846264338327950288L;
  for (int m = 1; m <= n / 2; ++m) {
    Quad x = std::cos(pi * (m - 0.25L) / (n + 0.5L));
    Quad p = 0;
    Quad dp = 0;
    for (int iter = 0; iter < 100; ++iter) {
      LegendreWithDerivative(n, x, p, dp);
      Quad step = p / dp;
      x -= step;
      if ((step < 0 ? -step : step) < static_cast<Quad>(1e-32L)) break;
    }
    LegendreWithDerivative(n, x, p, dp);
    rule.roots.push_back(x);
    rule.weights.push_back(2 / ((1 - x * x) * dp * dp));
  }
  return rule;
}

TEST(GlqPtsFile, HasRecordsEndedByCarriageReturnLineFeed) {
  const FileImage& img = Glq();
  ASSERT_FALSE(img.bytes.empty()) << "GLQ.PTS not found under " SOURCE_DIR;
  EXPECT_TRUE(img.framing_ok) << img.framing_error;
  EXPECT_EQ(img.bytes.substr(img.bytes.size() - 2), "\r\n");
  EXPECT_EQ(img.records.size(), kTotalRecords);
  for (std::size_t i = 0; i < img.records.size(); ++i) {
    const std::string& rec = img.records[i];
    if (i < kHeadingRecords) {
      EXPECT_LE(rec.size(), 80u) << "heading record " << i + 1;
      EXPECT_FALSE(rec.empty()) << "heading record " << i + 1;
    } else {
      EXPECT_EQ(rec.size(), kDataRecordLength) << "record " << i + 1;
    }
    for (char c : rec) {
      ASSERT_TRUE(c >= ' ' && c <= '~') << "record " << i + 1;
    }
  }
}

TEST(GlqPtsFile, FieldsAreRightJustifiedSixteenDigitReals) {
  for (int n : kOrders) {
    SCOPED_TRACE("N = " + std::to_string(n));
    Table t = TableOf(n);
    ASSERT_EQ(t.roots.size(), static_cast<std::size_t>(n / 2));
    ASSERT_EQ(t.weights.size(), static_cast<std::size_t>(n / 2));
    // N/2 = 2, 10, 30 leave two spare fields in each half; 52 and 128 none.
    EXPECT_EQ(t.padding.size(), (n / 2) % 4 == 0 ? 0u : 4u);
    for (const Field& f : t.padding) EXPECT_TRUE(f.blank);
    for (std::size_t m = 0; m < t.roots.size(); ++m) {
      EXPECT_TRUE(t.roots[m].well_formed) << "root " << m + 1;
      EXPECT_TRUE(t.weights[m].well_formed) << "weight " << m + 1;
    }
  }
}

class GlqPtsRule : public ::testing::TestWithParam<int> {};

// Each value is the reference rounded to 16 significant digits: within a
// hair over half a unit in the last digit (which also bounds it by 1e-15
// relative), and its double within 1e-15 relative of the reference.
TEST_P(GlqPtsRule, ValuesAreTheReferenceCorrectlyRounded) {
  const int n = GetParam();
  Table t = TableOf(n);
  ReferenceRule ref = Reference(n);
  ASSERT_EQ(t.roots.size(), ref.roots.size());
  auto check = [](const Field& f, Quad exact, const char* what, std::size_t m) {
    ASSERT_TRUE(f.well_formed) << what << " " << m + 1;
    Quad scale = 1;
    for (int i = 0; i < 16 - f.exponent; ++i) scale *= 10;
    Quad units = exact * scale - static_cast<Quad>(f.digits);
    long double off = static_cast<long double>(units < 0 ? -units : units);
    EXPECT_LE(off, 0.5L + 1e-9L)
        << what << " " << m + 1 << ": last digit off by " << off << " units";
    long double r = static_cast<long double>(exact);
    EXPECT_LE(std::fabs((f.value - r) / r), 1e-15L) << what << " " << m + 1;
  };
  for (std::size_t m = 0; m < ref.roots.size(); ++m) {
    check(t.roots[m], ref.roots[m], "root", m);
    check(t.weights[m], ref.weights[m], "weight", m);
  }
}

// The mirrored rule must integrate x^k exactly on [-1, 1] for k < 2N; this
// holds only for the Gauss nodes, whatever the reference above says.
TEST_P(GlqPtsRule, MirroredRuleIntegratesMonomialsBelowDegreeTwoN) {
  const int n = GetParam();
  Table t = TableOf(n);
  ASSERT_EQ(t.roots.size(), static_cast<std::size_t>(n / 2));
  long double worst = 0;
  int worst_k = -1;
  for (int k = 0; k < 2 * n; ++k) {
    long double sum = 0;
    for (std::size_t m = 0; m < t.roots.size(); ++m) {
      long double r = t.roots[m].value;
      long double w = t.weights[m].value;
      long double pk = std::pow(r, static_cast<long double>(k));
      sum += w * pk;
      sum += w * ((k % 2 == 0) ? pk : -pk);
    }
    long double exact = (k % 2 == 0) ? 2.0L / (k + 1) : 0.0L;
    long double err = std::fabs(sum - exact);
    if (err > worst) {
      worst = err;
      worst_k = k;
    }
  }
  EXPECT_LE(worst, 1e-14L) << "worst at x^" << worst_k;
}

INSTANTIATE_TEST_SUITE_P(AllOrders, GlqPtsRule, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "N" + std::to_string(param.param);
                         });

}  // namespace
