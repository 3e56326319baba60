// Rows of the plume's bit table (bits_table.txt): a few fixed cases, seeded
// points, and the values and error estimates as written on x86-64, every
// double as a hex float. A build for any platform evaluates each row again
// and must find the same bits (bits_table_test.cc); plume_bits_table writes
// the table.
//
// One row a line, fields separated by blanks:
//   P <case> <x> <y> <z> <t> <status> <c> <error>
//   F <log|sin|cos|sinh> <x> <f(x)>      the engine's functions the plume uses
// '#' starts a comment line.
#ifndef PLUME_BITS_TABLE_H_
#define PLUME_BITS_TABLE_H_

#include <string>
#include <vector>

#include "plume/plume.h"

namespace plume::bits {

struct Case {
  Aquifer aquifer;
  SourceZone source;
};

// The table's cases: each source kind, each vertical boundary.
const std::vector<Case>& cases();

struct Row {
  bool plume = true;     // P (else F)
  int index = 0;         // P: the case; F: 0 log, 1 sin, 2 cos, 3 sinh
  double in[4] = {};     // P: x, y, z, t; F: x
  int status = 0;        // P: the plume's status as a number
  double value = 0, error = 0;  // P: c, its estimate; F: f(x) in value
};

// The row with status, value and error from this platform's build.
Row evaluate(Row row);

// The table's rows at its seeded points, evaluated here.
std::vector<Row> seeded_rows();

std::string format_row(const Row& row);

// The row of a line; false for a comment or a malformed line.
bool parse_row(const std::string& line, Row& row);

// The same status and the same bits (NaN matches NaN).
bool same_row(const Row& a, const Row& b);

}  // namespace plume::bits

#endif  // PLUME_BITS_TABLE_H_
