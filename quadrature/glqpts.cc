#include "quadrature/glqpts.h"

#include "records/layout.h"
#include "records/read.h"
#include "records/run_end.h"
#include "records/run_files.h"
#include "records/units.h"
#include "records/write.h"

namespace quadrature {

GlqTables glq_tables;

namespace {

constexpr int kUnit = 77;
constexpr char kFileName[] = "GLQ.PTS";

constexpr records::Layout kSkip = records::compiled_layout<"A1">;
constexpr records::Layout kFourValues = records::compiled_layout<"4D20.0">;
constexpr records::Layout kError =
    records::compiled_layout<R"("0", 20X, "*****  ERROR IN ROUTINE GLQPTS  *****", /, )"
                             R"(" ", 20X, "NO. OF ROOTS SPECIFIED MUST EQUAL 4,20,60,104 OR 256")">;

// Records of the file before the table of N: the heading, then the tables
// of the smaller rules.
int records_before(int32_t N) {
  switch (N) {
    case 4:
      return 7;
    case 20:
      return 9;
    case 60:
      return 15;
    case 104:
      return 31;
    case 256:
      return 57;
    default:
      return -1;
  }
}

// Each record fills the odd positions 8i - 7, 8i - 5, 8i - 3, 8i - 1.
void read_odd_positions(double* values, int32_t records) {
  for (int32_t i = 1; i <= records; ++i) {
    double* p = values + 8 * (i - 1);
    records::read_formatted(kUnit, kFourValues, {p, p + 2, p + 4, p + 6});
  }
}

}  // namespace

void GLQPTS(const int32_t& N) {
  // The file is opened before N is examined: a missing file is reported
  // even for an invalid N.
  records::open_unit(kUnit, kFileName, sizeof kFileName - 1, records::OpenStatus::kOld);
  const int skip = records_before(N);
  if (skip < 0) {
    records::write_formatted(records::run_units.report, kError, {});
    records::stop_run();
  }
  for (int k = 0; k < skip; ++k) {
    char discarded;
    records::read_formatted(kUnit, kSkip, {records::Target(&discarded, 1)});
  }
  const int32_t NREC = N / 8 + (N % 8 != 0 ? 1 : 0);
  read_odd_positions(glq_tables.glq_roots, NREC);
  read_odd_positions(glq_tables.glq_weights, NREC);
  for (int32_t k = 2; k <= N; k += 2) {
    glq_tables.glq_roots[k - 1] = -glq_tables.glq_roots[k - 2];
    glq_tables.glq_weights[k - 1] = glq_tables.glq_weights[k - 2];
  }
  records::close_unit(kUnit);
}

}  // namespace quadrature
