// Bit-reversal and twiddle tables of the 256-point FFT.
#include "core/fft.h"

#include "core/q_math.h"

// Both arrays need room for FFT_SIZE entries; the literal step and the eight-bit reversal hold
// only for a size of 256.
void FFT_Init(unsigned int* bitReverse, float (*twiddles)[2])
{
    constexpr float step = 0.024543693f; // 2 pi / 256
    for (int i = 0; i < FFT_SIZE; ++i)
    {
        unsigned int r = 0;
        for (int bit = 0; bit < 8; ++bit)
        {
            // For i = 6, bits 1 and 2 land on bits 6 and 5, giving 96.
            if (i & (1 << bit))
                r |= 1u << (7 - bit);
        }
        bitReverse[i] = r;
        float s, c;
        math::SinCos(static_cast<float>(i) * step, &s, &c);
        twiddles[i][0] = c;
        twiddles[i][1] = s;
    }
}
