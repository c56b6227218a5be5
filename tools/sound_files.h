// Writers of the sound files tests and the sample disc need: 16-bit PCM WAV (and its reader), the
// big-endian 160-byte sound header, and stream files (the header, then mono data contiguous or stereo
// data in 16,384-byte blocks, left first).
#pragma once

#include "tools/adpcm_encoder.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t SOUND_HEADER_BYTES = 160;
constexpr uint32_t SOUND_STREAM_BLOCK = 16384;
constexpr uint32_t SOUND_FLAG_LOOPED = 1;
constexpr uint32_t SOUND_FLAG_STEREO = 2;

std::vector<uint8_t> WavBytes(const int16_t* samples, uint32_t frames, int channels, uint32_t rate);
bool WriteWav(const std::string& path, const int16_t* samples, uint32_t frames, int channels, uint32_t rate);
// Interleaved samples of a 16-bit PCM WAV file; false when it is not one.
bool ReadWav(const std::string& path, std::vector<int16_t>* samples, int* channels, uint32_t* rate);

// One channel of the header: the loop start sample (when looped) and its encoded data.
struct SoundChannelInfo
{
    const AdpcmEncoded* encoded;
    uint32_t loopStartSample;
};
// The header of one or two channels of the same length; data byte offsets of each channel from the data's
// start: 0 for the left, chanSize for a loaded stereo sound's right, 16,384 for a stream's.
std::vector<uint8_t> SoundHeaderBytes(const SoundChannelInfo* channels, int count, uint32_t sampleRate,
                                      bool looped);
// A stream file: header, then the data laid out in blocks.
std::vector<uint8_t> SoundStreamBytes(const SoundChannelInfo* channels, int count, uint32_t sampleRate,
                                      bool looped);
