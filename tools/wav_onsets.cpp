// Reads a 16-bit PCM WAV file as the host's mixer writes it and prints where sounds begin: every 10 ms
// window whose loudest sample, on either side, rises above the threshold after at least 50 ms below it.
// One line per onset, "onset <ms> peak <sample> side <left|right|both>", then "onsets <n> frames <n>".
// Exit code 2 when the file is not such a WAV file.
// usage: wav_onsets FILE [THRESHOLD]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
uint32_t GetLe(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        fprintf(stderr, "usage: %s FILE [THRESHOLD]\n", argv[0]);
        return 2;
    }
    const int threshold = argc == 3 ? atoi(argv[2]) : 1000;
    FILE* f = fopen(argv[1], "rb");
    if (!f)
    {
        fprintf(stderr, "%s: cannot be opened\n", argv[1]);
        return 2;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    if (bytes.size() < 44 || memcmp(bytes.data(), "RIFF", 4) || memcmp(bytes.data() + 8, "WAVEfmt ", 8) ||
        GetLe(&bytes[20], 2) != 1 || GetLe(&bytes[22], 2) != 2 || GetLe(&bytes[34], 2) != 16 ||
        memcmp(&bytes[36], "data", 4))
    {
        fprintf(stderr, "%s: not a 16-bit stereo PCM WAV file\n", argv[1]);
        return 2;
    }
    const uint32_t rate = GetLe(&bytes[24], 4);
    const size_t dataBytes = std::min<size_t>(GetLe(&bytes[40], 4), bytes.size() - 44);
    const size_t frames = dataBytes / 4;
    const size_t window = rate / 100;
    if (rate == 0 || window == 0)
    {
        fprintf(stderr, "%s: sample rate %u\n", argv[1], rate);
        return 2;
    }
    const uint8_t* pcm = bytes.data() + 44;
    int quietWindows = 5; // the file starts as after silence
    int onsets = 0;
    for (size_t start = 0; start + window <= frames; start += window)
    {
        int peak[2] = {0, 0};
        for (size_t i = start; i < start + window; ++i)
            for (int side = 0; side < 2; ++side)
            {
                const int s = static_cast<int16_t>(GetLe(pcm + 4 * i + 2 * side, 2));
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
