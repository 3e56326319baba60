// The subcommands of soltran-kit: each adds itself, with its options and
// its callback, to the application; main calls every one of them.
#ifndef KIT_COMMANDS_H_
#define KIT_COMMANDS_H_

namespace CLI {
class App;
}

namespace kit {

void add_table_command(CLI::App& app);
void add_times_command(CLI::App& app);
void add_check_command(CLI::App& app);
void add_fit_command(CLI::App& app);
// Only in a build with the uncertainty room (Random123).
void add_uncertainty_command(CLI::App& app);
// Only in a build with the figure library (PLplot).
void add_plot_command(CLI::App& app);

}  // namespace kit

#endif  // KIT_COMMANDS_H_
