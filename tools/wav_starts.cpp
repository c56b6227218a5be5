// Reads a run's WAV file and the voice engine's record of voice starts written beside it (brandvell's
// --sound-starts; both count audio frames of 160 samples from the run's start) and prints, for every
// record, how loud the PCM is where it puts its sound: the loudest sample, on either side, of the WITHIN
// audio frames from a voice's start ("peak") and of as many frames before it ("before"); for a mark (the
// room heard changing) the same of the frames around it; and for a looping stream's voice whose length
// the record gives, the same at each of its loops in the file: the start plus a whole number of its
// lengths, played at its own rate.
//   start FRAME voice V name NAME kind sample|stream peak P before B
//   loop FRAME voice V name NAME peak P before B
//   mark FRAME what WHAT name NAME peak P before B
// then "frames N". Exit code 2 when the WAV is not a 32 kHz stereo one or the record cannot be read.
// usage: wav_starts WAV STARTS WITHIN [LOOPING_NAME...]
#include "tools/sound_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr uint64_t FRAME_SAMPLES = 160;
constexpr uint32_t OUTPUT_RATE = 32000;

// The loudest sample of either side over output samples [first, first + count) that lie in the file.
int Peak(const std::vector<int16_t>& pcm, int64_t first, int64_t count)
{
    const int64_t frames = int64_t(pcm.size() / 2);
    const int64_t from = std::max<int64_t>(first, 0);
    const int64_t to = std::min<int64_t>(first + count, frames);
    int peak = 0;
    for (int64_t i = from; i < to; ++i)
        peak = std::max({peak, std::abs(int(pcm[size_t(2 * i)])), std::abs(int(pcm[size_t(2 * i + 1)]))});
    return peak;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        fprintf(stderr, "usage: %s WAV STARTS WITHIN [LOOPING_NAME...]\n", argv[0]);
        return 2;
    }
    std::vector<int16_t> pcm;
    int channels = 0;
    uint32_t rate = 0;
    if (!ReadWav(argv[1], &pcm, &channels, &rate) || channels != 2 || rate != OUTPUT_RATE)
    {
        fprintf(stderr, "%s: not a 32 kHz 16-bit stereo PCM WAV file\n", argv[1]);
        return 2;
    }
    const int within = atoi(argv[3]);
    if (within < 1)
    {
        fprintf(stderr, "%s: WITHIN is a count of audio frames from 1\n", argv[3]);
        return 2;
    }
    const std::vector<std::string> looping(argv + 4, argv + argc);
    std::ifstream in(argv[2]);
    if (!in)
    {
        fprintf(stderr, "%s: cannot be read\n", argv[2]);
        return 2;
    }
    const int64_t window = int64_t(within) * int64_t(FRAME_SAMPLES);
    const int64_t total = int64_t(pcm.size() / 2);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        std::istringstream words(line);
        std::string frameWord, kindWord, what, nameWord, name;
        uint64_t frame = 0;
        if (!(words >> frameWord >> frame >> kindWord) || frameWord != "frame")
        {
            fprintf(stderr, "%s:%d: not a record\n", argv[2], lineNumber);
            return 2;
        }
        const int64_t at = int64_t(frame * FRAME_SAMPLES);
        if (kindWord == "mark")
        {
            if (!(words >> what >> nameWord >> name) || nameWord != "name")
            {
                fprintf(stderr, "%s:%d: not a mark\n", argv[2], lineNumber);
                return 2;
            }
            printf("mark %llu what %s name %s peak %d before %d\n", (unsigned long long)frame, what.c_str(),
                   name.c_str(), Peak(pcm, at, window), Peak(pcm, at - window, window));
            continue;
        }
        unsigned voice = 0, samples = 0, soundRate = 0;
        std::string addressWord, address, kind, samplesWord, rateWord;
        if (kindWord != "voice" ||
            !(words >> voice >> addressWord >> address >> kind >> nameWord >> name >> samplesWord >>
              samples >> rateWord >> soundRate) ||
            addressWord != "address" || nameWord != "name" || samplesWord != "samples" || rateWord != "rate")
        {
            fprintf(stderr, "%s:%d: not a voice's start\n", argv[2], lineNumber);
            return 2;
        }
        printf("start %llu voice %u name %s kind %s peak %d before %d\n", (unsigned long long)frame, voice,
               name.c_str(), kind.c_str(), Peak(pcm, at, window), Peak(pcm, at - window, window));
        if (kind != "stream" || !samples || !soundRate ||
            std::find(looping.begin(), looping.end(), name) == looping.end())
            continue;
        // Its length in output samples: the stream plays its own samples at its own rate.
        const int64_t length = int64_t(uint64_t(samples) * OUTPUT_RATE / soundRate);
        if (length <= 0)
            continue;
        for (int64_t loop = at + length; loop < total; loop += length)
            printf("loop %lld voice %u name %s peak %d before %d\n",
                   (long long)(loop / int64_t(FRAME_SAMPLES)), voice, name.c_str(), Peak(pcm, loop, window),
                   Peak(pcm, loop - window, window));
    }
    printf("frames %lld\n", (long long)(total / int64_t(FRAME_SAMPLES)));
    return 0;
}
