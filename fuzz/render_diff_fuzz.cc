// Differential check of field rendering: the Fw.d, Ew.d (Dw.d) and Iw texts
// of arbitrary values, and the 16 digits behind them, against the exact
// computation of exact_decimal.h.
//
// Input (missing bytes are zeros): bytes 0-7 the bits of a double, byte 8
// the width w (1 to 64), byte 9 the decimals d (0 to 20), byte 10 flags (bit
// 0: the value is single precision, taken from bytes 0-3), bytes 11-14 an
// integer for Iw.
//
// Infinities and NaNs never reach a write in a run; they are rendered only
// to see that nothing faults.
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/exact_decimal.h"
#include "fuzz/fuzz_support.h"
#include "records/render.h"

namespace {

[[noreturn]] void finding(const std::string& what, double v, int w, int d, bool single,
                          const std::string& expected, const std::string& actual) {
  char value[64];
  std::snprintf(value, sizeof value, "%a (%.17g)", v, v);
  fuzz_support::say("\n*** rendering: " + what + " of " + value + " w=" + std::to_string(w) +
                    " d=" + std::to_string(d) + (single ? " single" : "") + "\n  expected [" +
                    expected + "]\n  actual   [" + actual + "]\n");
  std::abort();
}

// Values whose exact expansions are known, so that the reference is checked
// before it judges anything.
void check_reference() {
  struct Known {
    double v;
    const char* digits;
    int q;
  };
  // Expansions from python3: decimal.Decimal(v) is the exact value of the double.
  static const Known kKnown[] = {
      {0.1, "1000000000000000055511151231257827021181583404541015625", 0},
      {1.0, "1", 1},
      {0.00145, "1449999999999999900079927783735911361873149871826171875", -2},
      {9007199254740993.0, "9007199254740992", 16},
      {4.9406564584124654e-324,
       "49406564584124654417656879286822137236505980261432476442558568250067550727020875"
       "18652998363616359923797965646954457177309266567103559397963987747960107818781263"
       "00713190311404527845817167848982103688718636056998730723050006387409153564984387"
       "31247339727316961514003171538539807412623856559117102665855668676818703956031062"
       "49319452715914924553293054565444011274801297099995419319894090804165633245247571"
       "47869014726780159355238611550134803526493472019379026810710749170333222684475333"
       "57208324319360923828934583680601060115061698097530783422773183292479049825247307"
       "76375927247874656084778203734469699533647017972677717585125660551199131504891101"
       "45103786273816725095583738973359899366480994116420570263709027924276754456522908"
       "7538682506419718265533447265625",
       -323},
      {1.7976931348623157e308,
       "17976931348623157081452742373170435679807056752584499659891747680315726078002853"
       "87605895586327668781715404589535143824642343213268894641827684675467035375169860"
       "49910576551282076245490090389328944075868508455133942304583236903222948165808559"
       "332123348274797826204144723168738177180919299881250404026184124858368",
       309},
  };
  for (const Known& k : kKnown) {
    const exact_decimal::Expansion x = exact_decimal::expand(k.v);
    std::string want = k.digits;
    while (!want.empty() && want.back() == '0') want.pop_back();
    if (x.digits != want || x.q != k.q) {
      finding("reference expansion", k.v, 0, 0, false, want + " q " + std::to_string(k.q),
              x.digits + " q " + std::to_string(x.q));
    }
  }
}

std::string text_of(const char* out, int w) { return std::string(out, static_cast<size_t>(w)); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  check_reference();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t bytes[15] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  const bool single = (bytes[10] & 1) != 0;
  double v;
  if (single) {
    float f;
    std::memcpy(&f, bytes, sizeof f);
    v = static_cast<double>(f);
  } else {
    std::memcpy(&v, bytes, sizeof v);
  }
  const int w = bytes[8] % 64 + 1;
  const int d = bytes[9] % 21;
  int32_t integer;
  std::memcpy(&integer, bytes + 11, sizeof integer);

  char out[64];
  // Rendering does no arithmetic that could fault: the run's traps are armed.
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  records::render_integer(out, integer, w);
  const std::string i_text = text_of(out, w);
  records::render_fixed(out, v, w, d, 0, single);
  const std::string f_text = text_of(out, w);
  records::render_exponent(out, v, w, d, 1, 'E', single);
  const std::string e_text = text_of(out, w);
  records::render_exponent(out, v, w, d, 1, 'D', single);
  const std::string d_text = text_of(out, w);
  const records::DecimalDigits dd = records::decimal_digits(v);
  fedisableexcept(FE_ALL_EXCEPT);

  const std::string i_want = exact_decimal::integer(integer, w);
  if (i_text != i_want) finding("I", integer, w, 0, false, i_want, i_text);
  if (!std::isfinite(v)) return 0;

  const exact_decimal::Digits g = exact_decimal::digits_of(v);
  const std::string got_digits = std::string(dd.digits, static_cast<size_t>(dd.count));
  std::string got_trimmed = got_digits;
  exact_decimal::drop_trailing_zeros(got_trimmed);
  if (got_trimmed != g.d || dd.q != g.q || dd.negative != g.negative ||
      dd.digits[dd.count] != '\0') {
    finding("16 digits", v, w, d, single,
            g.d + " q " + std::to_string(g.q) + (g.negative ? " -" : ""),
            got_digits + " q " + std::to_string(dd.q) + (dd.negative ? " -" : ""));
  }
  const std::string f_want = exact_decimal::fixed(v, w, d, single);
  if (f_text != f_want) finding("F", v, w, d, single, f_want, f_text);
  const std::string e_want = exact_decimal::exponent(v, w, d, 'E', single);
  if (e_text != e_want) finding("E", v, w, d, single, e_want, e_text);
  const std::string d_want = exact_decimal::exponent(v, w, d, 'D', single);
  if (d_text != d_want) finding("D", v, w, d, single, d_want, d_text);
  return 0;
}
