/*
 * Pads a title's trimmed text evenly within 60 columns.
 */
#include "driver/title_block.h"

namespace driver {

void centre_title(const char line[60], char out[60]) {
  int L = 60;
  while (L > 1 && line[L - 1] == ' ') --L;
  // L = 13 gives NB = 23, leaving 24 blanks after.
  const int NB = (60 - L) / 2;
  for (int p = 0; p < 60; ++p) out[p] = ' ';
  for (int p = 0; p < L; ++p) out[NB + p] = line[p];
}

}  // namespace driver
