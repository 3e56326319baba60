// Reading deck records: one real field text (against strtod of the same
// text), the parameter record and the full x-coordinate list (100 values,
// thirteen 8F10.0 records) from a disk file, with the run's traps armed as
// in a run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/deck.h"
#include "records/field_parse.h"
#include "records/units.h"

namespace {

constexpr int kUnit = 15;

class ArmedTraps {
 public:
  ArmedTraps() {
    fegetenv(&saved_);
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  }
  ~ArmedTraps() { fesetenv(&saved_); }

 private:
  fenv_t saved_;
};

// A typical deck field: a few digits with a point, once with an exponent.
void BM_ParseRealField(benchmark::State& state) {
  const char* texts[] = {"100.0", "0.8", "4.0", "0.0005", "396.0", "1.5E3", "25.0", "0.25"};
  ArmedTraps armed;
  double value = 0.0;
  int i = 0;
  for (auto _ : state) {
    const char* text = texts[i];
    int length = 0;
    while (text[length] != '\0') ++length;
    benchmark::DoNotOptimize(records::parse_real_field(text, length, 0, false, &value));
    benchmark::DoNotOptimize(value);
    i = (i + 1) & 7;
  }
}
BENCHMARK(BM_ParseRealField);

// The same texts through the C library's conversion alone, for the ratio.
void BM_StrtodOfField(benchmark::State& state) {
  const char* texts[] = {"100.0", "0.8", "4.0", "0.0005", "396.0", "1.5E3", "25.0", "0.25"};
  ArmedTraps armed;
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::strtod(texts[i], nullptr));
    i = (i + 1) & 7;
  }
}
BENCHMARK(BM_StrtodOfField);

// A deck file holding `copies` copies of `record_text`, opened as kUnit;
// reopened from its start when the copies are used up.
class DeckFile {
 public:
  DeckFile(const std::string& record_text, int copies) : copies_(copies) {
    char name[] = "/tmp/soltran_read_benchXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    path_ = name;
    std::FILE* f = std::fopen(name, "wb");
    for (int k = 0; k < copies; ++k) std::fwrite(record_text.data(), 1, record_text.size(), f);
    std::fclose(f);
    open();
  }
  ~DeckFile() {
    records::close_unit(kUnit);
    std::remove(path_.c_str());
  }
  // Before each read: starts the file again after the last copy.
  void next(benchmark::State& state) {
    if (used_++ < copies_) return;
    state.PauseTiming();
    records::close_unit(kUnit);
    open();
    used_ = 1;
    state.ResumeTiming();
  }

 private:
  void open() {
    records::open_unit(kUnit, path_.c_str(), static_cast<int>(path_.size()),
                       records::OpenStatus::kOld);
  }
  std::string path_;
  int copies_;
  int used_ = 0;
};

void BM_ReadParameterRecord(benchmark::State& state) {
  DeckFile deck("     100.0       0.8       4.0    0.0005       1.0\r\n", 4096);
  ArmedTraps armed;
  double C0 = 0.0, VX = 0.0, DX = 0.0, DK = 0.0;
  float XSCLP = 0.0f;
  for (auto _ : state) {
    deck.next(state);
    records::read_parameters(kUnit, C0, VX, DX, DK, XSCLP);
    benchmark::DoNotOptimize(C0);
  }
}
BENCHMARK(BM_ReadParameterRecord);

void BM_ReadFullXList(benchmark::State& state) {
  std::string list;
  char line[16];
  for (int k = 0; k < 100; ++k) {
    std::snprintf(line, sizeof line, "%10.1f", 4.0 * k);
    list += line;
    if (k % 8 == 7 || k == 99) list += "\r\n";
  }
  DeckFile deck(list, 512);
  ArmedTraps armed;
  double X[100];
  for (auto _ : state) {
    deck.next(state);
    records::read_real_list(kUnit, X, 100);
    benchmark::DoNotOptimize(X);
  }
}
BENCHMARK(BM_ReadFullXList);

}  // namespace

BENCHMARK_MAIN();
