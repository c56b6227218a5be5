// Reads a 16-bit PCM WAV file as the host's mixer writes it and prints where sounds begin: every 10 ms
// window whose loudest sample, on either side, rises above the threshold after at least 50 ms below it.
// One line per onset, "onset <ms> peak <sample> side <left|right|both>", then "onsets <n> frames <n>".
// Exit code 2 when the file is not such a WAV file.
// usage: wav_onsets FILE [THRESHOLD]
#include "tools/sound_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        fprintf(stderr, "usage: %s FILE [THRESHOLD]\n", argv[0]);
        return 2;
    }
    const int threshold = argc == 3 ? atoi(argv[2]) : 1000;
    std::vector<int16_t> pcm;
    int channels = 0;
    uint32_t rate = 0;
    if (!ReadWav(argv[1], &pcm, &channels, &rate) || channels != 2)
    {
        fprintf(stderr, "%s: not a 16-bit stereo PCM WAV file\n", argv[1]);
        return 2;
    }
    const size_t frames = pcm.size() / 2;
    const size_t window = rate / 100;
    if (rate == 0 || window == 0)
    {
        fprintf(stderr, "%s: sample rate %u\n", argv[1], rate);
        return 2;
    }
    int quietWindows = 5; // the file starts as after silence
    int onsets = 0;
    for (size_t start = 0; start + window <= frames; start += window)
    {
        int peak[2] = {0, 0};
        for (size_t i = start; i < start + window; ++i)
            for (int side = 0; side < 2; ++side)
            {
                const int s = pcm[2 * i + size_t(side)];
                peak[side] = std::max(peak[side], std::abs(s));
            }
        const bool loud[2] = {peak[0] > threshold, peak[1] > threshold};
        if (loud[0] || loud[1])
        {
            if (quietWindows >= 5)
            {
                ++onsets;
                printf("onset %zu peak %d side %s\n", start * 1000 / rate, std::max(peak[0], peak[1]),
                       loud[0] && loud[1] ? "both" : loud[0] ? "left" : "right");
            }
            quietWindows = 0;
        }
        else
            ++quietWindows;
    }
    printf("onsets %d frames %zu\n", onsets, frames);
    return 0;
}
