#include "engine/scaled_erfc.h"

#include "engine/exp.h"

namespace engine {
namespace {

#include "engine/scaled_erfc_coefficients.inc"

// Beyond this J_n is below every double's reach for n >= 1 and J_0 is
// 1 / (z sqrt(pi)) to the last place; capping keeps s finite.
constexpr double kLargest = 1e300;

}  // namespace

namespace {

double capped(double z) { return z < kLargest ? z : kLargest; }

// Divide by (c_n + 2 z)^(n + 1) as n + 1 divisions by z + c_n/2 (halved
// first, exactly), which neither overflows nor loses the tiny values.
double unscaled(int n, double z, double value) {
  const double h = z + 0.5 * kScaledErfcShift[n];
  for (int m = 0; m <= n; ++m) value = (value * 0.5) / h;
  return value;
}

}  // namespace

double scaled_erfc(int n, double z) {
  z = capped(z);
  const double s = (z - 4.0) / (z + 4.0);
  const double* a = kScaledErfcSeries[n];
  const double s2 = s + s;
  double b1 = 0.0;
  double b2 = 0.0;
  for (int k = kScaledErfcTermsOf[n] - 1; k >= 1; --k) {
    const double b0 = (a[k] + s2 * b1) - b2;
    b2 = b1;
    b1 = b0;
  }
  return unscaled(n, z, (a[0] + s * b1) - b2);
}

void scaled_erfc_pair(int n, double z, double& low, double& high) {
  z = capped(z);
  const double s = (z - 4.0) / (z + 4.0);
  const double* a = kScaledErfcSeries[n];
  const double* c = kScaledErfcSeries[n + 1];
  const double s2 = s + s;
  double b1 = 0.0, b2 = 0.0, d1 = 0.0, d2 = 0.0;
  for (int k = kScaledErfcTermsOf[n + 1] - 1; k >= 1; --k) {  // the longer of the two
    const double b0 = (a[k] + s2 * b1) - b2;
    const double d0 = (c[k] + s2 * d1) - d2;
    b2 = b1;
    b1 = b0;
    d2 = d1;
    d1 = d0;
  }
  low = unscaled(n, z, (a[0] + s * b1) - b2);
  high = unscaled(n + 1, z, (c[0] + s * d1) - d2);
}

double erfcx(double z) {
  if (z >= 0.0) return scaled_erfc(0, z);
  // erfc(z) = 2 - erfc(-z).
  return 2.0 * exp(z * z) - scaled_erfc(0, -z);
}

}  // namespace engine
