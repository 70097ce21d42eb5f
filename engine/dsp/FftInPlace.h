#pragma once

// Forward, unscaled complex transform in place on separate real and imaginary
// arrays: X[k] = sum over m of x[m] e^(-2 pi i k m / n). n must be a power of
// two; for n below 2, or any other n, the arrays are left as they are.
// The tables of a size are built on its first use; later calls allocate nothing.
void fftInPlace(float* re, float* im, int n);

// The symmetric Hann window both users of the transform apply, in single
// precision: w[m] = 0.5 - 0.5 cos(2 pi m / (n - 1)), zero at both ends.
void fillHannWindow(float* window, int n);
