// The floor of table_bench.sh: the least a program can do to write the CSV
// table of `soltran-kit table` for a grid of x and t ranges. It evaluates
// the same routines with the same parameters (R = 1, C0 = 1, no pulse,
// t > 0): the engine's rows, or with `calculator` the calculator's routines
// (`--arithmetic calculator`); formats each x once, each t once a row and
// each C/C0 with std::to_chars, C being C/C0 to the bit; and writes 64 KiB
// at a time to standard output, the blocks prepared on several threads and
// written in order (a thread takes the next chunk, prepares it and waits for
// its turn to write it). Nothing else: no case file, no checks, no
// temporary file.
//
//   table_floor first|third V D L X0 X1 NX T0 T1 NT THREADS [engine|calculator]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/concentration.h"
#include "kit/value_list.h"
#include "solutions/evaluate.h"
#ifdef KIT_ENGINE_VECTOR
#include "engine/vector_kernels.h"
#endif

namespace {

constexpr std::size_t kRowsOfPoints = 16384;  // points a thread prepares at once
constexpr std::size_t kWrite = 65536;
constexpr std::size_t kNumberMost = 24;  // the longest shortest double

char* put(char* out, double v) { return std::to_chars(out, out + kNumberMost, v).ptr; }

bool write_all(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = write(1, p, std::min(n, kWrite));
    if (k < 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

std::vector<double> range(const char* a, const char* b, const char* n) {
  std::vector<double> values;
  std::string error;
  if (!kit::parse_value_list(std::string(a) + ":" + b + ":" + n, values, error)) {
    std::fprintf(stderr, "table_floor: %s\n", error.c_str());
    std::exit(2);
  }
  return values;
}

// One time row of the engine, as the kit's default arithmetic evaluates it.
void engine_row(const engine::Model& model, const double* x, std::size_t n, double t,
                double* out, engine::Status* status) {
#ifdef KIT_ENGINE_VECTOR
  if (model.boundary == engine::Boundary::kFirstType) {
    engine::first_type_row(model, x, n, t, out, status);
  } else {
    engine::third_type_row(model, x, n, t, out, status);
  }
#else
  const std::vector<double> times(n, t);
  engine::concentrations(model, x, times.data(), n, out, status);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 12 && argc != 13) {
    std::fprintf(stderr,
                 "usage: table_floor first|third V D L X0 X1 NX T0 T1 NT THREADS "
                 "[engine|calculator]\n");
    return 2;
  }
  const bool calculator = argc == 13 && std::string(argv[12]) == "calculator";
  const bool first_type = std::string(argv[1]) == "first";
  const solutions::Boundary boundary =
      first_type ? solutions::Boundary::kFirstType : solutions::Boundary::kThirdType;
  const solutions::Parameters p{std::strtod(argv[4], nullptr), std::strtod(argv[3], nullptr),
                                std::strtod(argv[2], nullptr)};
  engine::Model model;
  model.boundary = first_type ? engine::Boundary::kFirstType : engine::Boundary::kThirdType;
  model.velocity = p.VX;
  model.dispersion = p.DX;
  model.decay = p.DK;
  const std::vector<double> x = range(argv[5], argv[6], argv[7]);
  const std::vector<double> t = range(argv[8], argv[9], argv[10]);
  const unsigned threads = static_cast<unsigned>(std::max(1, std::atoi(argv[11])));
  const std::size_t nx = x.size(), n = x.size() * t.size();
  const std::size_t chunks = (n + kRowsOfPoints - 1) / kRowsOfPoints;
  // Each x's text once, in a field of its own.
  std::vector<char> x_text(nx * kNumberMost);
  std::vector<std::size_t> x_size(nx);
  for (std::size_t j = 0; j < nx; ++j) {
    x_size[j] = static_cast<std::size_t>(put(&x_text[j * kNumberMost], x[j]) -
                                         &x_text[j * kNumberMost]);
  }

  std::mutex mutex;
  std::condition_variable turn;
  std::size_t next = 0;  // the chunk whose turn it is to be written
  std::atomic<std::size_t> taken{0};
  std::atomic<bool> failed{false};
  const std::string header = "x,t,c_rel,c\n";
  if (!write_all(header.data(), header.size())) return 1;
  const auto worker = [&] {
    std::vector<double> value(kRowsOfPoints);
    std::vector<solutions::Status> status(kRowsOfPoints);
    std::vector<engine::Status> engine_status(kRowsOfPoints);
    std::vector<char> out(kRowsOfPoints * (4 * kNumberMost + 4));
    for (std::size_t k = taken++; k < chunks; k = taken++) {
      const std::size_t first = k * kRowsOfPoints, last = std::min(n, first + kRowsOfPoints);
      for (std::size_t a = first; a < last;) {
        const std::size_t i = a / nx, j = a % nx, m = std::min(nx - j, last - a);
        if (calculator) {
          solutions::evaluate_grid(boundary, p, x.data() + j, m, &t[i], 1,
                                   value.data() + (a - first), status.data() + (a - first));
        } else {
          engine_row(model, x.data() + j, m, t[i], value.data() + (a - first),
                     engine_status.data() + (a - first));
        }
        a += m;
      }
      char* o = out.data();
      char time[kNumberMost];
      std::size_t time_size = 0;
      for (std::size_t a = first; a < last; ++a) {
        const std::size_t i = a / nx, j = a % nx;
        if (j == 0 || a == first) time_size = static_cast<std::size_t>(put(time, t[i]) - time);
        std::memcpy(o, &x_text[j * kNumberMost], x_size[j]);
        o += x_size[j];
        *o++ = ',';
        std::memcpy(o, time, time_size);
        o += time_size;
        *o++ = ',';
        char* const c_rel = o;
        o = put(o, value[a - first]);
        const std::size_t c_rel_size = static_cast<std::size_t>(o - c_rel);
        *o++ = ',';
        std::memcpy(o, c_rel, c_rel_size);  // C = C/C0 * C0, C0 = 1
        o += c_rel_size;
        *o++ = '\n';
      }
      std::unique_lock lock(mutex);
      turn.wait(lock, [&] { return next == k; });
      lock.unlock();
      if (!write_all(out.data(), static_cast<std::size_t>(o - out.data()))) failed = true;
      lock.lock();
      ++next;
      turn.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned w = 1; w < threads; ++w) pool.emplace_back(worker);
  worker();
  for (std::thread& th : pool) th.join();
  return failed ? 1 : 0;
}
