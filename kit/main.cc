// soltran-kit: tables, characteristic times, deck checks and figures of the
// one-dimensional solute transport solutions.
#include <csignal>

#include "kit/cli.h"

int main(int argc, char** argv) {
  // A file-size limit makes a write fail (and be reported) instead of
  // killing the process with a temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  return kit::run(argc, argv);
}
