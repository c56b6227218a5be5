// Reads a 16-bit PCM WAV file as the host's mixer writes it and tells when each of the given tones is
// heard in it: the two sides are summed, cut into 200 ms windows every 100 ms, and a window hears a tone
// when the tone's level there (the amplitude of a sine at that frequency, in sample units, measured
// through a Hann window) reaches the threshold and is at least three times the level 20 Hz below and 20 Hz
// above it, so that broadband noise (shots, splashes) does not count as the tone.
// One line per tone, "tone <hz> windows <n> first <ms> last <ms> span <n>", where span counts the windows
// from the first hearing to the file's end; first and last are -1 when it is never heard. Then
// "windows <n>". With --each, also a line "heard <hz> at <ms> level <level>" for each window that hears it.
// Exit code 2 when the file is not such a WAV file.
// usage: wav_tones [--each] FILE THRESHOLD HZ...
#include "tools/sound_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr double TONES_PI = 3.14159265358979323846;
constexpr int WINDOW_MS = 200;
constexpr int STEP_MS = 100;
constexpr double NEIGHBOUR_HZ = 20.0;
constexpr double NEIGHBOUR_RATIO = 3.0;

// The amplitude of a sine of hz in the windowed samples: the Goertzel power scaled by the window's sum.
double Level(const std::vector<double>& windowed, double windowSum, double hz, uint32_t rate)
{
    const double w = 2.0 * TONES_PI * hz / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (double x : windowed)
    {
        const double s = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / windowSum;
}

struct Tone
{
    double hz;
    int windows = 0;
    long first = -1, last = -1;
    int span = 0;
};
} // namespace

int main(int argc, char** argv)
{
    int at = 1;
    const bool each = argc > 1 && !strcmp(argv[1], "--each");
    if (each)
        ++at;
    if (argc - at < 3)
    {
        fprintf(stderr, "usage: %s [--each] FILE THRESHOLD HZ...\n", argv[0]);
        return 2;
    }
    const char* path = argv[at++];
    const double threshold = atof(argv[at++]);
    std::vector<Tone> tones;
    for (; at < argc; ++at)
    {
        Tone t;
        t.hz = atof(argv[at]);
        if (!(t.hz > NEIGHBOUR_HZ))
        {
            fprintf(stderr, "%s: a tone is above %g Hz\n", argv[at], NEIGHBOUR_HZ);
            return 2;
        }
        tones.push_back(t);
    }
    std::vector<int16_t> pcm;
    int channels = 0;
    uint32_t rate = 0;
    if (!ReadWav(path, &pcm, &channels, &rate) || channels != 2)
    {
        fprintf(stderr, "%s: not a 16-bit stereo PCM WAV file\n", path);
        return 2;
    }
    const size_t frames = pcm.size() / 2;
    const size_t window = (size_t)rate * WINDOW_MS / 1000;
    const size_t step = (size_t)rate * STEP_MS / 1000;
    for (const Tone& t : tones)
        if (rate == 0 || t.hz + NEIGHBOUR_HZ >= rate / 2.0)
        {
            fprintf(stderr, "%s: sample rate %u holds no tone of %g Hz\n", path, rate, t.hz);
            return 2;
        }
    std::vector<double> hann(window);
    double hannSum = 0.0;
    for (size_t i = 0; i < window; ++i)
    {
        hann[i] = 0.5 - 0.5 * std::cos(2.0 * TONES_PI * (double)i / (double)(window - 1));
        hannSum += hann[i];
    }
    std::vector<double> windowed(window);
    int windows = 0;
    for (size_t start = 0; start + window <= frames; start += step)
    {
        ++windows;
        for (size_t i = 0; i < window; ++i)
        {
            const size_t frame = start + i;
            const int left = pcm[2 * frame];
            const int right = pcm[2 * frame + 1];
            windowed[i] = (left + right) * hann[i];
        }
        const long ms = (long)(start * 1000 / rate);
        for (Tone& t : tones)
        {
            if (t.first >= 0)
                ++t.span;
            const double level = Level(windowed, hannSum, t.hz, rate);
            const double below = Level(windowed, hannSum, t.hz - NEIGHBOUR_HZ, rate);
            const double above = Level(windowed, hannSum, t.hz + NEIGHBOUR_HZ, rate);
            if (level < threshold || level < NEIGHBOUR_RATIO * std::max(below, above))
                continue;
            if (t.first < 0)
            {
                t.first = ms;
                t.span = 1;
            }
            t.last = ms;
            ++t.windows;
            if (each)
                printf("heard %g at %ld level %.0f\n", t.hz, ms, level);
        }
    }
    for (const Tone& t : tones)
        printf("tone %g windows %d first %ld last %ld span %d\n", t.hz, t.windows, t.first, t.last, t.span);
    printf("windows %d\n", windows);
    return 0;
}
