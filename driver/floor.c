/* soltran_floor BYTES: the least a run can cost as a process. It holds the
 * same console dialogue as the calculator (two prompts, two file names read
 * from standard input, the stop message), reads the whole deck line by line
 * and writes a report of exactly BYTES bytes: the deck's lines echoed, then
 * 130-column records, each ended by carriage return and line feed. No
 * arithmetic, no layouts: whatever a whole run costs beyond this process is
 * the calculator's own.
 *
 * Built only with the benchmarks, as the baseline of
 * driver/whole_run_bench.py. Plain C and the C library alone, linked like
 * any small tool of the system.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kLine = 130 };

static int read_name(char* name, size_t size) {
  if (!fgets(name, (int)size, stdin)) return 0;
  name[strcspn(name, "\r\n")] = '\0';
  return 1;
}

int main(int argc, char** argv) {
  char deck_name[256], report_name[256], line[512];
  if (argc != 2) {
    fprintf(stderr, "usage: %s REPORT-BYTES\n", argv[0]);
    return 2;
  }
  long left = strtol(argv[1], NULL, 10);
  fputs("    TYPE IN INPUT FILE NAME\r\n", stdout);
  fflush(stdout);
  if (!read_name(deck_name, sizeof deck_name)) return 1;
  fputs("    TYPE IN OUTPUT FILE NAME\r\n", stdout);
  fflush(stdout);
  if (!read_name(report_name, sizeof report_name)) return 1;
  FILE* deck = fopen(deck_name, "r");
  FILE* report = fopen(report_name, "w");
  if (!deck || !report) return 1;
  while (left > 0 && fgets(line, sizeof line, deck)) {
    size_t n = strcspn(line, "\r\n");
    if ((long)n + 2 > left) break;
    memcpy(line + n, "\r\n", 2);
    fwrite(line, 1, n + 2, report);
    left -= (long)n + 2;
  }
  /* The rest of the deck is read even when the report is full. */
  while (fgets(line, sizeof line, deck)) {
  }
  memset(line, ' ', sizeof line);
  while (left > 0) {
    long n = left >= kLine + 2 ? kLine : left - 2;
    if (n < 0) n = 0;
    if (n + 2 <= left) {
      memcpy(line + n, "\r\n", 2);
      fwrite(line, 1, (size_t)n + 2, report);
      memset(line + n, ' ', 2);
      left -= n + 2;
    } else {
      fwrite(line, 1, (size_t)left, report);
      left = 0;
    }
  }
  if (fclose(deck) != 0 || fclose(report) != 0) return 1;
  fputs("Stop - Program terminated.\r\n", stdout);
  return 0;
}
