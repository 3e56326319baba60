/*
 * Makes, writes and reads back rows of computed values so that two builds can be compared bit for
 * bit. seeded_rows draws inputs and passes them through evaluate; format_row and parse_row carry a
 * row through a line of text without losing a bit. A check then evaluates a parsed row again and
 * hands both to same_row. Rows refer to cases and functions by index, so the order of cases() is
 * part of the table's meaning.
 */
#include "plume/bits_table.h"

#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>

#include "engine/log.h"
#include "engine/sin_cos.h"
#include "engine/sinh.h"

namespace plume::bits {
namespace {

// The order must match the switch in function_at: rows hold the index in memory and the name in
// the text.
constexpr const char* kFunctions[] = {"log", "sin", "cos", "sinh"};

double function_at(int index, double x) {
  switch (index) {
    case 0: return engine::log(x);
    case 1: return engine::sin(x);
    case 2: return engine::cos(x);
    default: return engine::sinh(x);
  }
}

// %a writes the exact binary value, so strtod restores the same bits. The longest finite text has
// 24 characters.
std::string hex(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

// strtod is used because stream extraction does not reliably read hex floats, inf or nan. The end
// check refuses a field with anything left over, such as a bare a.
bool read_double(std::istringstream& in, double& v) {
  std::string text;
  if (!(in >> text)) return false;
  char* end = nullptr;
  v = std::strtod(text.c_str(), &end);
  return *end == '\0';
}

// Comparing bits tells -0 from 0, which == would not; NaNs match whatever their payload.
bool same_bits(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

// Built once, on the first call. A P line stores the position in this list, so inserting or
// reordering cases makes an existing table point at the wrong ones.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = [] {
    std::vector<Case> c;
    Aquifer a;
    a.velocity = 0.5;
    a.dx = 2.5;
    a.dy = 0.25;
    a.dz = 0.025;
    SourceZone s;
    s.kind = Source::kPatch;
    s.width = 10;
    s.thickness = 4;
    c.push_back({a, s});  // a patch in an unbounded aquifer
    Aquifer finite = a;
    finite.vertical = Vertical::kFinite;
    finite.thickness = 12;
    finite.retardation = 2;
    finite.decay = 1e-3;
    SourceZone hanging = s;
    hanging.at_water_table = true;
    hanging.duration = 400;
    c.push_back({finite, hanging});  // the cosine series and a pulse
    SourceZone line = s;
    line.kind = Source::kLine;
    line.source_decay = 2e-3;
    c.push_back({a, line});
    Aquifer table = a;
    table.vertical = Vertical::kWaterTable;
    SourceZone point;
    point.kind = Source::kPoint;
    point.mass_rate = 2.5;
    point.porosity = 0.3;
    c.push_back({table, point});
    SourceZone well = point;
    well.kind = Source::kWell;
    c.push_back({a, well});  // the Bessel function in the steady state
    return c;
  }();
  return all;
}

// Only the kind, index and inputs of the row are used; a recorded value is overwritten. For a
// function row the status and error stay as they came, 0 after parse_row.
Row evaluate(Row row) {
  if (!row.plume) {
    row.value = function_at(row.index, row.in[0]);
    return row;
  }
  const Case& c = cases().at(static_cast<std::size_t>(row.index));
  const Value v = concentration(c.aquifer, c.source, row.in[0], row.in[1], row.in[2], row.in[3]);
  row.status = static_cast<int>(v.status);
  row.value = v.c;
  row.error = v.error;
  return row;
}

std::vector<Row> seeded_rows() {
  // The standard fixes the engine's sequence but not the distribution's, so another library may
  // draw other points. A check is unaffected, as it takes its inputs from the recorded rows.
  std::mt19937_64 random(20270103);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Row> rows;
  const double times[] = {30, 250, 1500, std::numeric_limits<double>::infinity()};
  for (std::size_t k = 0; k < cases().size(); ++k) {
    const Case& c = cases()[k];
    const bool mass = c.source.kind == Source::kPoint || c.source.kind == Source::kWell;
    for (int i = 0; i < 40; ++i) {
      Row r;
      r.index = static_cast<int>(k);
      // Point and well sources are sampled from x = -20 to 200, so upstream too; the others from 0
      // to 220.
      r.in[0] = (mass ? -20 : 0) + 220 * unit(random);
      r.in[1] = -25 + 50 * unit(random);
      // The 12 is the thickness of the finite case in cases(); the two must change together.
      r.in[2] = c.aquifer.vertical == Vertical::kFinite ? 12 * unit(random) : 8 * unit(random);
      r.in[3] = times[i % 4];
      // A refused point is skipped, not redrawn, so the 5 cases give at most 200 rows.
      if (!validate_point(c.aquifer, c.source, r.in[0], r.in[1], r.in[2], r.in[3]).empty()) continue;
      rows.push_back(evaluate(r));
    }
  }
  for (int f = 0; f < 4; ++f) {
    for (int i = 0; i < 100; ++i) {
      Row r;
      r.plume = false;
      r.index = f;
      const double u = unit(random);
      // log is sampled evenly in the exponent, from 1e-300 to 1e300 (u = 0.5 gives x = 1), sinh on
      // -40 to 40, and sin and cos on -700 to 700.
      r.in[0] = f == 0 ? std::pow(10.0, -300 + 600 * u)
                : f == 3 ? -40 + 80 * u
                         : -700 + 1400 * u;
      rows.push_back(evaluate(r));
    }
  }
  return rows;
}

std::string format_row(const Row& r) {
  if (!r.plume) return std::string("F ") + kFunctions[r.index] + ' ' + hex(r.in[0]) + ' ' + hex(r.value);
  std::string line = "P " + std::to_string(r.index);
  for (double v : r.in) line += ' ' + hex(v);
  line += ' ' + std::to_string(r.status) + ' ' + hex(r.value) + ' ' + hex(r.error);
  return line;
}

// Fills a local row and assigns it only at the end, so the caller's row is unchanged when the line
// is refused. A comment line fails because its first field is neither F nor P.
bool parse_row(const std::string& line, Row& row) {
  std::istringstream in(line);
  std::string kind;
  if (!(in >> kind)) return false;
  Row r;
  if (kind == "F") {
    std::string name;
    in >> name;
    r.plume = false;
    // -1 survives the loop when the name is unknown or absent, and the line is then refused.
    r.index = -1;
    for (int f = 0; f < 4; ++f) {
      if (name == kFunctions[f]) r.index = f;
    }
    if (r.index < 0 || !read_double(in, r.in[0]) || !read_double(in, r.value)) return false;
  } else if (kind == "P") {
    // The range check keeps a bad index from reaching cases().at in evaluate, which would throw.
    if (!(in >> r.index) || r.index < 0 || r.index >= static_cast<int>(cases().size())) return false;
    for (double& v : r.in) {
      if (!read_double(in, v)) return false;
    }
    if (!(in >> r.status) || !read_double(in, r.value) || !read_double(in, r.error)) return false;
  } else {
    return false;
  }
  // A further field means the line is not a row of this format.
  std::string rest;
  if (in >> rest) return false;
  row = r;
  return true;
}

// The inputs are not compared, since evaluate hands them on unchanged.
bool same_row(const Row& a, const Row& b) {
  return a.plume == b.plume && a.index == b.index && a.status == b.status &&
         same_bits(a.value, b.value) && same_bits(a.error, b.error);
}

}  // namespace plume::bits
