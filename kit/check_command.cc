// The check subcommand: a deck explained as the calculator reads it, with
// the warnings and the outcome of its run; the status says whether the run
// would complete.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "kit/check.h"
#include "kit/commands.h"
#include "kit/error.h"
#include "kit/output.h"

namespace kit {
namespace {

struct CheckSettings {
  std::string deck;
  std::string output;
};

void run_check(const CheckSettings& settings) {
  refuse_input_as_output(settings.output, {{"deck", settings.deck}});
  std::string text;
  const int status = check_deck(settings.deck, text);
  // The reason comes as "DECK: reason".
  if (status == 2) {
    const std::string reason = text.substr(settings.deck.size() + 2);
    throw Error(kUsageStatus, "cannot read deck '" + settings.deck + "': " + reason);
  }
  emit(settings.output, text);
  // The explanation says why; the status alone tells the outcome.
  if (status != 0) quiet_status(status);
}

}  // namespace

void add_check_command(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "check", "explain a deck as the calculator reads it: each record and field with its line "
               "and columns, warnings at likely mistakes, how the run would end");
  auto settings = std::make_shared<CheckSettings>();
  command->add_option("DECK", settings->deck, "a soltran input deck")->required();
  command
      ->add_option("-o,--output", settings->output,
                   "write to FILE (under a temporary name, renamed when complete) instead of "
                   "standard output")
      ->type_name("FILE");
  command->footer(
      "Exit status: 0 when the calculator would complete the run, 1 when it would not, 2 when "
      "the deck cannot be read.");
  command->callback([settings] { run_check(*settings); });
}

}  // namespace kit
