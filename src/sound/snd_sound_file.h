// A sound alias's file: a sample loaded whole with its zone, or a stream read from the disc in pieces,
// and the console sound header both carry.
#pragma once

#include "core/stream_file.h"

#include <cstdint>

struct WiiSoundAdpcm
{
    uint16_t a[16]; // eight predictors' coefficient pairs
    uint16_t gain;
    uint16_t pred_scale;
    uint16_t yn1;
    uint16_t yn2;
};

struct WiiSoundAdpcmLoop
{
    uint16_t loop_pred_scale;
    uint16_t loop_yn1;
    uint16_t loop_yn2;
};

struct WiiSoundChannel
{
    uint32_t sa; // loop start, nibbles from the data's start
    uint32_t ea; // end, nibbles from the data's start
    uint32_t eaFinal;
    WiiSoundAdpcm adpcm;
    WiiSoundAdpcmLoop adpcmLoop;
    uint16_t pad;
};

constexpr uint32_t WII_SOUND_FLAG_LOOPED = 0x1;
constexpr uint32_t WII_SOUND_FLAG_STEREO = 0x2;

// The header in native form; it is stored big-endian in 160 bytes.
struct WiiSoundHeader
{
    uint32_t size; // ADPCM bytes of all channels together
    uint32_t flags;
    uint32_t numSamples; // per channel
    uint32_t sampleRate;
    WiiSoundChannel channel[2];
    uint32_t pad[6];
};

struct WiiSound
{
    WiiSoundHeader header;
    uint8_t* data; // header.size bytes, 32-byte aligned
};

struct LoadedSound
{
    const char* name;
    WiiSound sound;
};

struct PrimedSound
{
    uint8_t* buffer; // the stream file's first bytes: its header, then data
    uint32_t size;
};

struct StreamedSound
{
    WiiStreamFileName filename;
    PrimedSound* primeSnd; // null without prime data
};

enum snd_alias_type_t
{
    SAT_UNKNOWN = 0,
    SAT_LOADED = 1,
    SAT_STREAMED = 2,
    SAT_PRIMED = 3,
};

struct SoundFile
{
    uint8_t type; // snd_alias_type_t
    uint8_t exists;
    union
    {
        LoadedSound* loadSnd;
        StreamedSound streamSnd;
    } u;
};
