#include "solutions/first_fault.h"

namespace solutions {

constinit thread_local FirstFault* watched_fault = nullptr;

}  // namespace solutions
