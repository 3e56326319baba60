// Writes the plume's bit table (bits_table.txt) from this build: run on
// x86-64 after a deliberate change of the plume's arithmetic.
#include <cstdio>

#include "plume/bits_table.h"

int main() {
  std::printf("# The plume's values and estimates at seeded points, and the engine's functions\n"
              "# it uses, as computed on x86-64 (plume_bits_table); every build must match.\n");
  for (const auto& row : plume::bits::seeded_rows()) {
    std::printf("%s\n", plume::bits::format_row(row).c_str());
  }
  return 0;
}
