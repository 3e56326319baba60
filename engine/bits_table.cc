/*
 * Converts table rows to text and back, recomputes their results and compares them bit for bit.
 * read_table hands each data line to parse_row, which takes fields off the front in the order
 * format_row wrote them, so the two must change together. evaluate overwrites the results of a row
 * and keeps its inputs, and same_row can then compare it with the row as read. input_count tells
 * writer, parser and comparison how many inputs a kind has.
 */
#include "engine/bits_table.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/concentration.h"
#include "engine/exp.h"
#include "engine/scaled_erfc.h"

namespace engine::bits {
namespace {

int input_count(Kind kind) { return kind == Kind::kConcentration ? 7 : 1; }

void append_double(std::string& out, double v) {
  out += ' ';
  // One spelling for every NaN: its sign and payload are not compared.
  if (std::isnan(v)) {
    out += "nan";
    return;
  }
  char text[40];
  // Hex floats need no rounding, so strtod in parse_double gets back the same bits, the sign of
  // -0.0 included. The longest finite text, such as -0x1.fffffffffffffp+1023, has 24 characters
  // and fits.
  std::snprintf(text, sizeof text, "%a", v);
  out += text;
}

// A blank-separated field from `rest`, which then starts after it.
std::string_view next_field(std::string_view& rest) {
  const auto begin = rest.find_first_not_of(' ');
  if (begin == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(begin);
  const auto end = rest.find(' ');
  const std::string_view field = rest.substr(0, end);
  // remove_prefix must not be given npos, so the last field consumes exactly what is left. Only
  // blanks separate: a tab or carriage return stays in its field, and the number parsers then
  // refuse it.
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return field;
}

bool parse_double(std::string_view field, double& v) {
  if (field.empty()) return false;
  // strtod needs a terminated string, which a view into the line is not.
  const std::string text(field);
  char* end = nullptr;
  v = std::strtod(text.c_str(), &end);
  // Subnormal results set ERANGE and are still exact: only a field that is
  // not all number is refused.
  return end == text.c_str() + text.size();
}

bool parse_int(std::string_view field, int& v) {
  if (field.empty()) return false;
  const std::string text(field);
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  // The range is checked while n is still a long, so the cast cannot lose digits; strtol's clamped
  // result for an overflowing number falls outside it too.
  if (end != text.c_str() + text.size() || n < -1000 || n > 1000) return false;
  v = static_cast<int>(n);
  return true;
}

}  // namespace

Row evaluate(Row row) {
  switch (row.kind) {
    case Kind::kConcentration: {
      Model m;
      // Any order other than 1 selects the third type.
      m.boundary = row.order == 1 ? Boundary::kFirstType : Boundary::kThirdType;
      m.velocity = row.in[2];
      m.dispersion = row.in[3];
      m.retardation = row.in[4];
      m.decay = row.in[5];
      m.pulse = row.in[6];
      double c = 0.0;
      row.status = static_cast<int>(concentration(m, row.in[0], row.in[1], c));
      row.value = c;
      break;
    }
    case Kind::kExp:
      row.value = engine::exp(row.in[0]);
      break;
    case Kind::kScaledErfc:
      row.value = scaled_erfc(row.order, row.in[0]);
      break;
    case Kind::kErfcx:
      row.value = erfcx(row.in[0]);
      break;
  }
  return row;
}

std::string format_row(const Row& row) {
  std::string out;
  switch (row.kind) {
    case Kind::kConcentration:
      out = "C " + std::to_string(row.order);
      break;
    case Kind::kExp:
      out = "E";
      break;
    case Kind::kScaledErfc:
      out = "J " + std::to_string(row.order);
      break;
    case Kind::kErfcx:
      out = "X";
      break;
  }
  for (int i = 0; i < input_count(row.kind); ++i) append_double(out, row.in[i]);
  if (row.kind == Kind::kConcentration) out += ' ' + std::to_string(row.status);
  append_double(out, row.value);
  return out;
}

bool parse_row(std::string_view line, Row& row) {
  std::string_view rest = line;
  const std::string_view kind = next_field(rest);
  // Filled locally so that the caller's row is untouched when a later field fails. "J 2 0x1p+0
  // 0x1p-1" gives order 2, in[0] 1.0 and value 0.5, with status left at 0.
  Row r;
  if (kind == "C") {
    r.kind = Kind::kConcentration;
  } else if (kind == "E") {
    r.kind = Kind::kExp;
  } else if (kind == "J") {
    r.kind = Kind::kScaledErfc;
  } else if (kind == "X") {
    r.kind = Kind::kErfcx;
  } else {
    return false;
  }
  if (r.kind == Kind::kConcentration || r.kind == Kind::kScaledErfc) {
    if (!parse_int(next_field(rest), r.order)) return false;
  }
  for (int i = 0; i < input_count(r.kind); ++i) {
    if (!parse_double(next_field(rest), r.in[i])) return false;
  }
  if (r.kind == Kind::kConcentration && !parse_int(next_field(rest), r.status)) return false;
  if (!parse_double(next_field(rest), r.value)) return false;
  if (!next_field(rest).empty()) return false;
  row = r;
  return true;
}

bool read_table(const std::string& path, std::vector<Row>& rows, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // The '#' must be in the first column, and a line of blanks alone is an error. Skipped lines
    // still count towards the number reported.
    if (line.empty() || line[0] == '#') continue;
    Row row;
    if (!parse_row(line, row)) {
      error = path + ":" + std::to_string(number) + ": not a row: " + line;
      return false;
    }
    // Rows are appended to what the caller passed in, and those before a bad line remain there
    // after a failure.
    rows.push_back(row);
  }
  return true;
}

bool same_bits(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // Unlike ==, this tells 0.0 from -0.0.
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same_row(const Row& a, const Row& b) {
  if (a.kind != b.kind || a.order != b.order || a.status != b.status) return false;
  // Slots of in beyond the kind's inputs are ignored.
  for (int i = 0; i < input_count(a.kind); ++i) {
    if (!same_bits(a.in[i], b.in[i])) return false;
  }
  return same_bits(a.value, b.value);
}

}  // namespace engine::bits
