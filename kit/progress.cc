/*
 * Draws a one-line percentage bar by rewriting the same terminal row, and blanks that row in the
 * destructor if anything was drawn.
 */
#include "kit/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace kit {
namespace {

constexpr int kBarWidth = 40;

void write_stderr(const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(2, p, left);
    // An error or a zero result drops the rest of the text without a report.
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

Progress::Progress(std::size_t total)
    : total_(total), terminal_(isatty(2) == 1), start_(std::chrono::steady_clock::now()) {}

Progress::~Progress() {
  // The drawn row is 13 + 40 + 6 = 59 columns wide, so 64 blanks cover it.
  if (shown_) write_stderr("\r" + std::string(kBarWidth + 24, ' ') + "\r");
}

void Progress::update(std::size_t done) {
  if (!terminal_ || total_ == 0) return;
  if (!shown_ && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
  const int percent = static_cast<int>(100.0 * static_cast<double>(done) /
                                       static_cast<double>(total_));
  // Redraws only when the whole percent changes.
  if (percent == last_percent_) return;
  shown_ = true;
  last_percent_ = percent;
  const int filled = percent * kBarWidth / 100;
  std::string line = "\rsoltran-kit [";
  line.append(static_cast<size_t>(filled), '#');
  line.append(static_cast<size_t>(kBarWidth - filled), ' ');
  char tail[16];
  std::snprintf(tail, sizeof tail, "] %3d%%", percent);
  line += tail;
  write_stderr(line);
}

}  // namespace kit
