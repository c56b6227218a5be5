// Streamed sounds: the voices of a stream channel over its two 32 KB rings, the read contexts, the reads
// that fill the rings half by half and their completions.
#pragma once

#include "platform/kes/kes.h"
#include "sound/snd_driver.h"

#include <cstdint>

constexpr uint32_t SND_STREAM_HEADER_BYTES = 160;
constexpr uint32_t SND_STREAM_HALF_BYTES = SND_STREAM_BUFFER_BYTES / 2; // also the stereo interleave block
constexpr uint32_t SND_STREAM_PRIME_MONO_BYTES = 8192;
// The read user value: the context in bits 0-15 and these flags.
constexpr uint32_t SND_STREAM_READ_CONTEXT_MASK = 0xFFFF;
constexpr uint32_t SND_STREAM_READ_RIGHT = 0x10000;
constexpr uint32_t SND_STREAM_READ_PRIMING = 0x20000;
static_assert(SND_STREAM_CONTEXTS - 1 <= int(SND_STREAM_READ_CONTEXT_MASK));

// Binds and programs the voices of stream channel 72 + streamIndex once its header is known; false, binding
// nothing, when no voices could be had.
bool InitializeStreamChannel(int streamIndex);
// One voice over a ring: it plays the ring round and round from the start offset until an end is set.
void InitStreamADPCMVoice(DriverVoice* dv, WiiSoundHeader* soundHeader, bool stereo, int chan, void* buffer,
                          float initialVolume, int playbackRate, int startMsec);
// A free read context, searching from the highest index down; -1 when all are busy.
int GetContext();

// Completions of the header read, of reads that start at a ring's start and of all other reads.
void StreamHeaderReadCallback(kesRequestState state, kesRequestID id, void* userData);
void StreamReadCallback0(kesRequestState state, kesRequestID id, void* userData);
void StreamReadCallback1(kesRequestState state, kesRequestID id, void* userData);

// Whether a stream's header can be played from a file of fileLength bytes (0: length unknown): a sample
// rate, data for its samples, and data that lies inside the file.
bool SND_StreamHeaderValid(const WiiSoundHeader& header, int fileLength);
