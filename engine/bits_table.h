// Rows of the engine's bit table (bits_table.txt): inputs and the engine's
// result as written on x86-64, every double as a hex float so that the text
// holds it exactly. A build for any platform evaluates each row again and
// must find the same bits (bits_table_test.cc); engine_bits_table writes it.
//
// One row a line, fields separated by blanks:
//   C <boundary 1|3> <x> <t> <V> <D> <R> <mu> <T0> <status> <C/C0>
//   E <x> <exp(x)>
//   J <n> <z> <J_n(z)>
//   X <z> <erfcx(z)>
// '#' starts a comment line.
#ifndef ENGINE_BITS_TABLE_H_
#define ENGINE_BITS_TABLE_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine::bits {

enum class Kind { kConcentration, kExp, kScaledErfc, kErfcx };

struct Row {
  Kind kind = Kind::kExp;
  int order = 0;  // the boundary type (1 or 3) of C, n of J_n
  // C: x, t, V, D, R, mu, T0; the others: the argument alone.
  std::array<double, 7> in{};
  int status = 0;  // C: the engine's status as a number (kOk is 0)
  double value = 0.0;
};

// The row with status and value from this platform's engine.
Row evaluate(Row row);

// The line of a row (no newline).
std::string format_row(const Row& row);

// The row of a line; false for a line that is not a complete row (a
// comment, an unknown kind, a field missing or malformed, text left over).
bool parse_row(std::string_view line, Row& row);

// The rows of a table file into `rows`; false, with the file's name and
// the line in `error`, when it cannot be read or a line is neither a row,
// a comment nor empty.
bool read_table(const std::string& path, std::vector<Row>& rows, std::string& error);

// Identical doubles: the same bits, except that any NaN matches any NaN
// (platforms differ in the sign and payload of the NaN they produce).
bool same_bits(double a, double b);

// Same kind, inputs, status and result bits.
bool same_row(const Row& a, const Row& b);

}  // namespace engine::bits

#endif  // ENGINE_BITS_TABLE_H_
