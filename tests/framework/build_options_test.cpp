// The build options our numerics rely on are in effect for our code.
#include <gtest/gtest.h>

namespace {
// With contraction allowed and FMA available, a compiler fuses this into one rounding.
__attribute__((target("fma"), noinline)) double MultiplyAdd(double a, double b, double c) {
  return a * b + c;
}
}  // namespace

TEST(BuildOptions, NoFastMathAndCpp20) {
#ifdef __FAST_MATH__
  FAIL() << "built with -ffast-math";
#endif
  EXPECT_GE(__cplusplus, 202002L);
}

TEST(BuildOptions, MultiplyAddIsNeverFused) {
  if (!__builtin_cpu_supports("fma")) GTEST_SKIP() << "this processor has no FMA";
  // (1 + 2^-27)(1 - 2^-27) = 1 - 2^-54 rounds to 1, so the unfused result is exactly 0;
  // a fused one keeps -2^-54.
  volatile double a = 1.0 + 0x1p-27;
  volatile double b = 1.0 - 0x1p-27;
  EXPECT_EQ(MultiplyAdd(a, b, -1.0), 0.0);
}
