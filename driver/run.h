// The run driver: one program start performs one run.
#ifndef DRIVER_RUN_H_
#define DRIVER_RUN_H_

namespace driver {

// Performs the whole run and ends the process (normally or through a
// failure report); never returns.
[[noreturn]] void run(int argc, char** argv);

}  // namespace driver

#endif  // DRIVER_RUN_H_
