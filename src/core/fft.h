// Tables of the 256-point fast Fourier transform that the water set-up fills.
#pragma once

constexpr int FFT_SIZE = 256;

// bitReverse[i] is i with its eight low bits reversed; twiddles[i] = (cos, sin) of i * 2 pi / 256.
void FFT_Init(unsigned int* bitReverse, float (*twiddles)[2]);
