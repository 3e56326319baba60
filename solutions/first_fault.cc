/*
 * Gives each thread its own watched-record pointer.
 */
#include "solutions/first_fault.h"

namespace solutions {

// While null, note_raised_flags returns before reading any flags.
constinit thread_local FirstFault* watched_fault __attribute__((tls_model("initial-exec"))) = nullptr;

}  // namespace solutions
