// The plot routine of this calculator: it only tells the user that plotting
// is not available.
#ifndef DRIVER_PLOT_NOTICE_H_
#define DRIVER_PLOT_NOTICE_H_

#include <cstdint>

namespace driver {

void plot_notice(const float* XPLOT, const float* CPLOT, const int32_t& NX, const float& TPLOT,
                 const int32_t& i, const int32_t& NT, const char* TUNIT, const char* XUNIT,
                 const float& XSCLP);

}  // namespace driver

#endif  // DRIVER_PLOT_NOTICE_H_
