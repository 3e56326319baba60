// The product exp(A) * erfc(B), delivered wherever the product itself is a
// double, also where exp(A) alone is not.
#ifndef SOLUTIONS_EXP_ERFC_PRODUCT_H_
#define SOLUTIONS_EXP_ERFC_PRODUCT_H_

namespace solutions {

// `result` must be a location other than A and B: for |B| > 4 it holds an
// intermediate value before the final one.
void exp_erfc_product(const double& A, const double& B, double& result);

}  // namespace solutions

#endif  // SOLUTIONS_EXP_ERFC_PRODUCT_H_
