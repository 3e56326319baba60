// soltran_plot: the figures and the CSV table of a soltran input deck.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "plot/command_line.h"
#include "plot/csv_table.h"
#include "plot/deck_figure.h"
#include "plot/deck_run.h"
#include "plot/figure.h"
#include "plot/figure_plan.h"
#include "plot/output_file.h"
#include "records/float_check.h"
#include "records/units.h"

namespace {

// The deck reader keeps at most this many characters of a file name.
constexpr size_t kDeckNameLimit = static_cast<size_t>(records::kMaxNameLength);

int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", plot::kProgramName, message.c_str());
  return plot::kUsageStatus;
}

std::string quoted(const std::string& name) { return "'" + name + "'"; }

// Everything that can be found wrong before the deck is read, so the
// calculator's reports are left for what the calculator itself refuses.
int check_files(const std::string& deck, const std::string& output, plot::Format& format) {
  if (!plot::format_of(output, format)) {
    return fail("unknown output format for " + quoted(output) +
                " (the extension must be .svg, .png, .pdf or .csv)");
  }
  if (deck.empty() || deck.front() == ' ' || deck.back() == ' ') {
    return fail("deck name " + quoted(deck) + " is empty or begins or ends with a blank");
  }
  const int fd = open(deck.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("cannot open deck " + quoted(deck) + ": " + std::strerror(errno));
  struct stat deck_stat;
  const bool is_file = fstat(fd, &deck_stat) == 0 && S_ISREG(deck_stat.st_mode);
  close(fd);
  if (!is_file) return fail("cannot open deck " + quoted(deck) + ": not a regular file");
  const size_t slash = deck.rfind('/');
  if (deck.size() - (slash == std::string::npos ? 0 : slash + 1) > kDeckNameLimit) {
    return fail("deck file name " + quoted(deck) + " is longer than the deck reader's " +
                std::to_string(kDeckNameLimit) + " characters");
  }
  struct stat output_stat;
  if (stat(output.c_str(), &output_stat) == 0) {
    if (output_stat.st_dev == deck_stat.st_dev && output_stat.st_ino == deck_stat.st_ino) {
      return fail("output " + quoted(output) + " is the deck itself");
    }
    if (S_ISDIR(output_stat.st_mode)) {
      return fail("cannot write " + quoted(output) + ": " + std::strerror(EISDIR));
    }
  }
  const std::string dir = plot::directory_of(output);
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    return fail("cannot write " + quoted(output) + ": " + std::strerror(errno));
  }
  return 0;
}

// A deck path longer than the deck reader keeps is opened from its own
// directory, by its file name alone (as the calculator would name it in its
// reports when run there); the output name is made absolute first.
int shorten_deck_path(std::string& deck, std::string& output) {
  if (deck.size() <= kDeckNameLimit) return 0;
  if (output.front() != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) {
      return fail("cannot write " + quoted(output) + ": " + std::strerror(errno));
    }
    output = std::string(cwd) + "/" + output;
  }
  const size_t slash = deck.rfind('/');
  const std::string dir = slash == 0 ? "/" : deck.substr(0, slash);
  if (chdir(dir.c_str()) != 0) {
    return fail("cannot open deck " + quoted(deck) + ": " + std::strerror(errno));
  }
  deck = deck.substr(slash + 1);
  return 0;
}

plot::DeckRun g_run;

// A curve point that the library cannot evaluate, between the deck's own
// points (which the calculator has evaluated): the status of the
// calculator's arithmetic reports.
constexpr int kEvaluationStatus = 1;

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit makes a write fail (and is reported) instead of
  // killing the process with the temporary file still in place.
  std::signal(SIGXFSZ, SIG_IGN);
  const plot::CommandLine command = plot::parse_command_line(argc, argv);
  switch (command.action) {
    case plot::CommandLine::Action::kHelp:
      std::fputs(plot::help_text(), stdout);
      return 0;
    case plot::CommandLine::Action::kVersion:
      std::fputs(plot::version_text().c_str(), stdout);
      return 0;
    case plot::CommandLine::Action::kError:
      return fail(command.error);
    case plot::CommandLine::Action::kRun:
      break;
  }
  plot::Format format = plot::Format::kCsv;
  if (const int status = check_files(command.deck, command.output, format)) return status;
  std::string deck = command.deck;
  std::string output_name = command.output;
  if (const int status = shorten_deck_path(deck, output_name)) return status;
  if (format != plot::Format::kCsv) {
    std::string error;
    if (!plot::device_available(format, error)) {
      std::fprintf(stderr, "%s: %s\n", plot::kProgramName, error.c_str());
      return plot::kPlotFailureStatus;
    }
  }

  // Read and compute everything first: a deck the calculator refuses ends
  // the process here with its report, before any output file exists.
  records::install_fault_handlers();
  plot::read_and_compute(deck.c_str(), g_run);
  // The figure's curves are evaluated before the output exists, too.
  plot::FigurePlan plan;
  if (format != plot::Format::kCsv) {
    std::string error;
    if (!plot::plan_figure(plot::figure_of_deck(g_run), plan, error)) {
      std::fprintf(stderr, "%s: %s\n", plot::kProgramName, error.c_str());
      return kEvaluationStatus;
    }
  }

  plot::PendingOutput output;
  if (!output.create(output_name)) {
    return fail("cannot write " + quoted(command.output) + ": " + std::strerror(errno));
  }
  if (format == plot::Format::kCsv) {
    std::FILE* file = fdopen(output.release_fd(), "wb");
    const bool written = file && plot::write_csv(g_run, file);
    const int error = errno;
    if (file) std::fclose(file);
    if (!written) {
      return fail("cannot write " + quoted(command.output) + ": " + std::strerror(error));
    }
  } else {
    const plot::DrawOutcome drawn = plot::draw_figure(plan, format, output.fd());
    if (drawn.kind == plot::DrawOutcome::Kind::kWriteFailed) {
      return fail("cannot write " + quoted(command.output) + ": " +
                  std::strerror(drawn.write_error));
    }
    if (drawn.kind == plot::DrawOutcome::Kind::kLibraryFailed) {
      output.discard();
      std::fprintf(stderr, "%s: %s\n", plot::kProgramName, drawn.library_error.c_str());
      return plot::kPlotFailureStatus;
    }
  }
  if (!output.commit()) {
    return fail("cannot write " + quoted(command.output) + ": " + std::strerror(errno));
  }
  return 0;
}
