// The sound-file writers.
#include "tools/sound_files.h"

#include "host/ax/adpcm.h"

#include <cstdio>
#include <cstring>

namespace
{
// Appends the low n bytes of v, lowest first, so Le(b, 0x1234, 2) adds 34 then 12. A shift must
// stay below 32 bits, so n is at most 4.
void Le(std::vector<uint8_t>& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// Overwrites n bytes in place, highest first; the caller must already have the room, which
// SoundHeaderBytes provides by sizing its buffer up front.
void Be(uint8_t* p, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = uint8_t(v >> (8 * (n - 1 - i)));
}
uint32_t GetLe(const uint8_t* p, int n)
{
    uint32_t v = 0;
    // Each byte is widened before its shift, since a plain byte would promote to a signed int and
    // the top one could reach the sign bit.
    for (int i = 0; i < n; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}
// The first argument is 0 for either channel, so the right channel's addresses leave out where its
// data lies in the file.
uint32_t NibbleOf(uint32_t sample)
{
    return AdpcmSampleAddress(0, sample);
}
} // namespace

std::vector<uint8_t> WavBytes(const int16_t* samples, uint32_t frames, int channels, uint32_t rate)
{
    const uint32_t data = frames * uint32_t(channels) * 2;
    std::vector<uint8_t> b;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 leading bytes: 44 of header less 8 is 36. For 1,000
    // stereo frames, data is 4,000 and this field 4,036.
    Le(b, 36 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Le(b, 16, 4);
    Le(b, 1, 2);
    Le(b, uint32_t(channels), 2);
    Le(b, rate, 4);
    Le(b, rate * uint32_t(channels) * 2, 4);
    Le(b, uint32_t(channels) * 2, 2);
    Le(b, 16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Le(b, data, 4);
    for (uint32_t i = 0; i < frames * uint32_t(channels); ++i)
        Le(b, uint16_t(samples[i]), 2);
    return b;
}

bool WriteWav(const std::string& path, const int16_t* samples, uint32_t frames, int channels, uint32_t rate)
{
    const std::vector<uint8_t> b = WavBytes(samples, frames, channels, rate);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose comes first so that the file is closed even after a short write, and a failure while
    // flushing also gives false.
    return fclose(f) == 0 && ok;
}

bool ReadWav(const std::string& path, std::vector<int16_t>* samples, int* channels, uint32_t* rate)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> b;
    uint8_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        b.insert(b.end(), chunk, chunk + n);
    fclose(f);
    // Accepts just the fixed 44-byte layout WavBytes writes; a file with another chunk before its
    // data is refused. The length test must come first, as the later reads and the subtraction
    // below rely on it.
    if (b.size() < 44 || memcmp(b.data(), "RIFF", 4) || memcmp(b.data() + 8, "WAVEfmt ", 8) ||
        GetLe(&b[20], 2) != 1 || GetLe(&b[34], 2) != 16 || memcmp(&b[36], "data", 4))
        return false;
    *channels = int(GetLe(&b[22], 2));
    *rate = GetLe(&b[24], 4);
    const uint32_t bytes = GetLe(&b[40], 4);
    if (bytes > b.size() - 44)
        return false;
    samples->resize(bytes / 2);
    for (uint32_t i = 0; i < bytes / 2; ++i)
        (*samples)[i] = int16_t(GetLe(&b[44 + 2 * i], 2));
    return true;
}

std::vector<uint8_t> SoundHeaderBytes(const SoundChannelInfo* channels, int count, uint32_t sampleRate,
                                      bool looped)
{
    std::vector<uint8_t> h(SOUND_HEADER_BYTES, 0);
    uint32_t size = 0;
    for (int c = 0; c < count; ++c)
        size += uint32_t(channels[c].encoded->data.size());
    Be(&h[0], size, 4);
    Be(&h[4], (looped ? SOUND_FLAG_LOOPED : 0) | (count == 2 ? SOUND_FLAG_STEREO : 0), 4);
    Be(&h[8], channels[0].encoded->samples, 4);
    Be(&h[12], sampleRate, 4);
    for (int c = 0; c < count && c < 2; ++c)
    {
        const AdpcmEncoded& e = *channels[c].encoded;
        // Channel records are 60 bytes apart, at 16 and 76; the bytes from 136 on stay zero.
        uint8_t* p = &h[16 + 60 * c];
        // An empty channel uses sample 0, as 0 - 1 would wrap.
        const uint32_t last = e.samples ? e.samples - 1 : 0;
        Be(p + 0, looped ? NibbleOf(channels[c].loopStartSample) : 2, 4);
        Be(p + 4, NibbleOf(last), 4);
        Be(p + 8, NibbleOf(last), 4);
        for (int i = 0; i < 16; ++i)
            Be(p + 12 + 2 * i, uint16_t(e.coefs[i]), 2);
        Be(p + 44, 0, 2);
        Be(p + 46, e.firstPredScale, 2);
        Be(p + 48, 0, 2);
        Be(p + 50, 0, 2);
        // Without a loop these stay zero and ps repeats the first value.
        int16_t y1 = 0, y2 = 0;
        uint16_t ps = e.firstPredScale;
        if (looped)
            AdpcmHistoryAt(e, channels[c].loopStartSample, &y1, &y2, &ps);
        Be(p + 52, ps, 2);
        Be(p + 54, uint16_t(y1), 2);
        Be(p + 56, uint16_t(y2), 2);
    }
    return h;
}

std::vector<uint8_t> SoundStreamBytes(const SoundChannelInfo* channels, int count, uint32_t sampleRate,
                                      bool looped)
{
    std::vector<uint8_t> f = SoundHeaderBytes(channels, count, sampleRate, looped);
    if (count == 1)
    {
        const std::vector<uint8_t>& d = channels[0].encoded->data;
        f.insert(f.end(), d.begin(), d.end());
        return f;
    }
    const std::vector<uint8_t>& l = channels[0].encoded->data;
    const std::vector<uint8_t>& r = channels[1].encoded->data;
    // The longer channel sets the number of block pairs. Two channels of 20,000 bytes take two
    // pairs, 65,536 bytes after the header, while the header's size field still says 40,000.
    const size_t chan = l.size() > r.size() ? l.size() : r.size();
    for (size_t at = 0; at < chan; at += SOUND_STREAM_BLOCK)
        for (const std::vector<uint8_t>* d : {&l, &r})
        {
            // Every block is whole, the last pair's too, so the right block sits 16,384 bytes on.
            for (size_t i = 0; i < SOUND_STREAM_BLOCK; ++i)
                f.push_back(at + i < d->size() ? (*d)[at + i] : 0);
        }
    return f;
}
