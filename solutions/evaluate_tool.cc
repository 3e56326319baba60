// Evaluates exp_erfc_product and the two boundary solutions at inputs read
// from standard input, one evaluation a line, and prints each result exactly
// (as a hexadecimal float), so that an outside computation can compare them
// with its own values at the very same doubles. docs/accuracy.py drives it.
//
// Input lines (numbers decimal or hexadecimal floats, separated by blanks):
//   e A B              exp(A) * erfc(B)
//   1 DK t x DX VX     first-type solution
//   3 DK t x DX VX     third-type solution
// Output: one line per input line, the result in %a form. Blank lines and
// lines starting with '#' are skipped. A malformed line ends the tool with
// status 2 and a message naming the line; an arithmetic fault ends it with
// the program's own arithmetic or math-function report and status.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records/float_check.h"
#include "solutions/exp_erfc_product.h"
#include "solutions/first_type_solution.h"
#include "solutions/third_type_solution.h"

namespace {

// Reads up to `count` numbers from `text`; the conversion runs with the traps
// masked, since strtod may raise flags of its own (an inexact or underflowed
// decimal) that are no fault of the evaluation.
int read_numbers(const char* text, double* values, int count) {
  records::MaskedFaults masked;
  int found = 0;
  while (found < count) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text) break;
    values[found++] = value;
    text = end;
  }
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  return *text == '\0' ? found : -1;
}

[[noreturn]] void malformed(long line_number, const char* line) {
  std::fprintf(stderr, "evaluate_tool: line %ld: cannot read \"%.*s\"\n", line_number,
               static_cast<int>(std::strcspn(line, "\r\n")), line);
  std::exit(2);
}

void print_result(double value) {
  records::MaskedFaults masked;
  std::printf("%a\n", value);
}

}  // namespace

int main() {
  records::install_fault_handlers();
  // A fault ends the process at once; the lines already evaluated stay
  // visible to the caller.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  char line[1024];
  long line_number = 0;
  while (std::fgets(line, sizeof line, stdin)) {
    ++line_number;
    const char* text = line;
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '\0' || *text == '\n' || *text == '\r' || *text == '#') continue;
    const char kind = *text++;
    if (*text != ' ' && *text != '\t') malformed(line_number, line);
    double v[5];
    double result;
    switch (kind) {
      case 'e':
        if (read_numbers(text, v, 2) != 2) malformed(line_number, line);
        solutions::exp_erfc_product(v[0], v[1], result);
        break;
      case '1':
        if (read_numbers(text, v, 5) != 5) malformed(line_number, line);
        solutions::first_type_solution(v[0], v[1], v[2], v[3], v[4], result);
        break;
      case '3':
        if (read_numbers(text, v, 5) != 5) malformed(line_number, line);
        solutions::third_type_solution(v[0], v[1], v[2], v[3], v[4], result);
        break;
      default:
        malformed(line_number, line);
    }
    print_result(result);
  }
  return 0;
}
