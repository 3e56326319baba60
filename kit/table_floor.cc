// The floor of table_bench.sh: the least a program can do to write the CSV
// table of `soltran-kit table` for a grid of x and t ranges. It evaluates
// the same routines with the same parameters (R = 1, no pulse, t > 0),
// formats every number with std::to_chars and writes 64 KiB at a time to
// standard output, the blocks prepared on several threads and written in
// order (a thread takes the next chunk, prepares it and waits for its turn
// to write it). Nothing else: no case file, no checks, no temporary file.
//
//   table_floor first|third V D L X0 X1 NX T0 T1 NT THREADS
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/value_list.h"
#include "solutions/evaluate.h"

namespace {

constexpr std::size_t kRowsOfPoints = 16384;  // points a thread prepares at once
constexpr std::size_t kWrite = 65536;

void put(std::string& out, double v) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, r.ptr);
}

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 12) {
    std::fprintf(stderr, "usage: table_floor first|third V D L X0 X1 NX T0 T1 NT THREADS\n");
    return 2;
  }
  const solutions::Boundary boundary = std::string(argv[1]) == "first"
                                           ? solutions::Boundary::kFirstType
                                           : solutions::Boundary::kThirdType;
  const solutions::Parameters p{std::strtod(argv[4], nullptr), std::strtod(argv[3], nullptr),
                                std::strtod(argv[2], nullptr)};
  const std::vector<double> x = range(argv[5], argv[6], argv[7]);
  const std::vector<double> t = range(argv[8], argv[9], argv[10]);
  const unsigned threads = static_cast<unsigned>(std::max(1, std::atoi(argv[11])));
  const std::size_t nx = x.size(), n = x.size() * t.size();
  const std::size_t chunks = (n + kRowsOfPoints - 1) / kRowsOfPoints;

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
    std::string out;
    for (std::size_t k = taken++; k < chunks; k = taken++) {
      const std::size_t first = k * kRowsOfPoints, last = std::min(n, first + kRowsOfPoints);
      for (std::size_t a = first; a < last;) {
        const std::size_t i = a / nx, j = a % nx, m = std::min(nx - j, last - a);
        solutions::evaluate_grid(boundary, p, x.data() + j, m, &t[i], 1,
                                 value.data() + (a - first), status.data() + (a - first));
        a += m;
      }
      out.clear();
      std::string time;
      for (std::size_t a = first; a < last; ++a) {
        const std::size_t i = a / nx, j = a % nx;
        if (j == 0 || a == first) {
          time.clear();
          put(time, t[i]);
        }
        put(out, x[j]);
        out += ',';
        out += time;
        out += ',';
        put(out, value[a - first]);
        out += ',';
        put(out, value[a - first] * 1.0);  // C = C/C0 * C0, C0 = 1
        out += '\n';
      }
      std::unique_lock lock(mutex);
      turn.wait(lock, [&] { return next == k; });
      lock.unlock();
      if (!write_all(out.data(), out.size())) failed = true;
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
