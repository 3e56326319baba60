/*
 * Writes the same line on each call and reads no argument, so five plotted times give five.
 */
#include "driver/plot_notice.h"

#include "records/write.h"

namespace driver {

void plot_notice(const float*, const float*, const int32_t&, const float&, const int32_t&,
                 const int32_t&, const char*, const char*, const float&) {
  records::write_free_form("*** PLOT ROUTINES FOR PC WILL BE AVAILABLE SOON ***");
}

}  // namespace driver
