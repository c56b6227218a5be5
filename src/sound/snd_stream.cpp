// Streamed sounds: a stream channel's voices over its two rings, the read contexts, the first fill and the
// refills half by half, the completions of the reads, and the start and per-frame update of a stream.
//
// Each ring has two halves of 16,384 bytes, side 0 and side 1; the voice plays the ring round and round
// while the update refills the half it is not in. A read's completion runs where the file library reports
// it; it touches only the channel's priming count and failure mark, a voice's loop context and pending
// end, and its context's pending count.
#include "sound/snd_stream.h"

#include "core/com_print.h"
#include "core/q_math.h"
#include "core/stream_file.h"
#include "database/db_fields.h"
#include "host/ax/adpcm.h"
#include "host/axart/axart.h"
#include "host/gx/gx.h"
#include "host/mix/mix.h"
#include "host/os/os.h"
#include "sound/snd_alias.h"
#include "sound/snd_levels.h"
#include "sound/snd_sample.h"
#include "sound/snd_start.h"
#include "sound/snd_update.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int SND_ALIAS_FLAG_RANDOM_START = 0x20;
constexpr int SND_SOUND_FILE_NAME_SIZE = 128;
constexpr uint32_t RING_NIBBLES = 2 * SND_STREAM_BUFFER_BYTES;
constexpr uint32_t HALF_NIBBLES = 2 * SND_STREAM_HALF_BYTES;
constexpr uint32_t SYNC_RESTART = AX_SYNC_USER_CURRADDR | AX_SYNC_USER_ENDADDR | AX_SYNC_USER_LOOP;
static_assert(SYNC_RESTART == 0x6800);

bool IsStereo(const WiiSoundHeader& header)
{
    return (header.flags & WII_SOUND_FLAG_STEREO) != 0;
}

uint32_t ChannelBytes(const WiiSoundHeader& header)
{
    return IsStereo(header) ? header.size >> 1 : header.size;
}

// The ring's first nibble as the voice addresses it.
uint32_t RingNibble(const void* buffer)
{
    return 2 * GXHostGpuAddress(buffer);
}

// Completions count down from the file library's context: every raise is made with interrupts off.
void AddPending(int context, int count)
{
    SndInterruptsOff off;
    g_contexts[context].pendingCount.fetch_add(count);
}

void CountDown(int context)
{
    g_contexts[context].pendingCount.fetch_sub(1);
}

void* UserValue(uint32_t value)
{
    return reinterpret_cast<void*>(uintptr_t(value));
}

// The file offset of byte pos of the left channel: mono data lies contiguous, stereo data in blocks of
// 16,384 bytes, left then right.
uint32_t LeftFileOffset(uint32_t pos, bool stereo)
{
    if (!stereo)
        return SND_STREAM_HEADER_BYTES + pos;
    return SND_STREAM_HEADER_BYTES + pos % SND_STREAM_HALF_BYTES +
           2 * SND_STREAM_HALF_BYTES * (pos / SND_STREAM_HALF_BYTES);
}

// The header from its stored, big-endian bytes.
void ConvertHeader(const uint8_t* stored, WiiSoundHeader* header)
{
    DB_ConvertStoredRecord(stored, reinterpret_cast<uint8_t*>(header), &db_type_WiiSoundHeader);
}

int LengthMsec(const WiiSoundHeader& header)
{
    const uint64_t msec = uint64_t(header.numSamples) * 1000u / header.sampleRate;
    return msec > uint64_t(INT32_MAX) ? INT32_MAX : int(msec);
}

// The sample a start offset begins at. One beyond the data begins at the last frame, so that the voice
// lies before the end of the data and meets it.
uint32_t StartSample(const WiiSoundHeader& header, int startMsec)
{
    const uint64_t sample = uint64_t(startMsec < 0 ? 0 : startMsec) * header.sampleRate / 1000u;
    if (sample < header.numSamples)
        return uint32_t(sample);
    return (header.numSamples - 1) / ADPCM_FRAME_SAMPLES * ADPCM_FRAME_SAMPLES;
}

// Nibble of the start sample from the channel's data start.
uint64_t StartNibble(const WiiSoundHeader& header, int startMsec)
{
    const uint64_t sample = StartSample(header, startMsec);
    return sample / ADPCM_FRAME_SAMPLES * ADPCM_FRAME_NIBBLES + 2 + sample % ADPCM_FRAME_SAMPLES;
}

// The data block (a multiple of 16,384 bytes of the channel) that holds the start sample: the reads begin
// there, and the voice starts inside side 0.
uint32_t StartBlock(const WiiSoundHeader& header, int startMsec)
{
    return uint32_t(StartNibble(header, startMsec) / HALF_NIBBLES) * SND_STREAM_HALF_BYTES;
}

const WiiStreamFileName& FileNameOf(const snd_alias_t* alias)
{
    return alias->soundFile->u.streamSnd.filename;
}

void PrintBadHeader(const snd_alias_t* alias)
{
    const WiiStreamFileName& name = FileNameOf(alias);
    Com_PrintError(CON_CHANNEL_SOUND, "ERROR: Bad header in file '%s\\%s.wds'\n", name.info.raw.dir,
                   name.info.raw.name);
}

// One read of length bytes of both channels from pos into the rings at ringOffset; pos moves on.
void IssueRead(SNDStreamChannel& chan, uint32_t ringOffset, uint32_t length, kesRequestCallback callback,
               uint32_t flags)
{
    if (!length)
        return;
    assert(ringOffset + length <= uint32_t(SND_STREAM_BUFFER_BYTES));
    const bool stereo = IsStereo(chan.soundHeader);
    const uint32_t context = uint32_t(chan.contextIndex);
    AddPending(chan.contextIndex, stereo ? 2 : 1);
    const uint32_t offset = LeftFileOffset(chan.pos, stereo);
    StreamFileRead(&chan.file, chan.leftBuffer + ringOffset, int(offset), int(length), callback,
                   UserValue(context | flags));
    if (stereo)
        StreamFileRead(&chan.file, chan.rightBuffer + ringOffset, int(offset + SND_STREAM_HALF_BYTES),
                       int(length), callback, UserValue(context | flags | SND_STREAM_READ_RIGHT));
    chan.pos += length;
}

// The first fill from the data block at start: side 0 of each ring. The caller sets priming.
void FirstFill(SNDStreamChannel& chan, uint32_t start)
{
    const uint32_t left = chan.chanSize - start;
    const uint32_t size = left < SND_STREAM_HALF_BYTES ? left : SND_STREAM_HALF_BYTES;
    chan.ending = left <= SND_STREAM_HALF_BYTES;
    chan.remSize = chan.ending ? left : 0;
    chan.pos = start;
    chan.chunkOffset = 0;
    chan.loaded = 0;
    IssueRead(chan, 0, size, StreamReadCallback0, SND_STREAM_READ_PRIMING);
    chan.pos = start + SND_STREAM_HALF_BYTES;
    chan.played = 0;
}

// The refill of the half the voice is not in: A to the end of the interleave block, B from the next
// block, W from the data's start when a looping stream wraps.
void Refill(SNDStreamChannel& chan, bool looping)
{
    const bool stereo = IsStereo(chan.soundHeader);
    const int64_t remaining = int64_t(chan.chanSize) - int64_t(chan.pos);
    uint32_t a = 0, b = 0, w = 0;
    if (remaining <= 0)
    {
        if (!looping)
        {
            chan.ending = true;
            return;
        }
        w = SND_STREAM_HALF_BYTES;
        chan.chunkOffset = 0;
        chan.remSize = 0;
        chan.ending = false;
    }
    else if (remaining > int64_t(SND_STREAM_HALF_BYTES))
    {
        a = stereo ? SND_STREAM_HALF_BYTES - chan.chunkOffset : SND_STREAM_HALF_BYTES;
        b = stereo ? chan.chunkOffset : 0;
        chan.remSize = 0;
        chan.ending = false;
    }
    else
    {
        const uint32_t rem = uint32_t(remaining);
        a = stereo ? SND_STREAM_HALF_BYTES - chan.chunkOffset : rem;
        if (rem > a)
            b = rem - a;
        else
            a = rem;
        if (looping)
        {
            w = SND_STREAM_HALF_BYTES - rem;
            chan.chunkOffset = w;
            chan.remSize = 0;
            chan.ending = false;
        }
        else
        {
            chan.remSize = rem;
            chan.ending = true;
        }
    }
    ++chan.loaded;
    ++snd_runCounts.streamRefills;
    const bool side0 = (chan.loaded & 1) == 0;
    uint32_t ring = side0 ? 0 : SND_STREAM_HALF_BYTES;
    IssueRead(chan, ring, a, side0 ? StreamReadCallback0 : StreamReadCallback1, 0);
    ring += a;
    IssueRead(chan, ring, b, StreamReadCallback1, 0);
    ring += b;
    if (w)
    {
        chan.pos = 0;
        IssueRead(chan, ring, w, side0 && a == 0 ? StreamReadCallback0 : StreamReadCallback1, 0);
    }
}

// Points a stopped voice at its ring's start again, as its set-up did.
void RepointVoice(DriverVoice* slot, const void* buffer)
{
    if (!slot)
        return;
    AXVPB* v = slot->voice.load();
    if (!v)
        return;
    const uint32_t ring = RingNibble(buffer);
    const uint32_t current = ring + 2;
    const uint32_t end = ring + RING_NIBBLES - 1;
    SndInterruptsOff off;
    v->pb.addr.currentAddressHi = uint16_t(current >> 16);
    v->pb.addr.currentAddressLo = uint16_t(current);
    v->pb.addr.endAddressHi = uint16_t(end >> 16);
    v->pb.addr.endAddressLo = uint16_t(end);
    v->pb.addr.loopFlag = 1;
    v->pb.sync |= SYNC_RESTART;
}

// The half of its ring a nibble address lies in.
int SideOf(uint32_t address, uint32_t ring)
{
    return address - ring >= HALF_NIBBLES ? 1 : 0;
}

// An end set in the half the voice wraps into can already lie behind it when the audio frame first looks
// (an end within the first frame's worth of side 0): the frame never writes such an end, and the voice
// would play its ring on past the data. A voice in the same half as its pending end and at or past it
// has passed its end, and stops.
void StopVoicesPastTheirEnd(SNDStreamChannel& chan)
{
    for (int s = 0; s < 2; ++s)
    {
        DriverVoice* slot = chan.driverVoices[s];
        if (!slot)
            continue;
        const AXVPB* v = slot->voice.load();
        const uint32_t pending = slot->endAddress.load();
        if (!v || !pending)
            continue;
        const uint32_t ring = RingNibble(s ? chan.rightBuffer : chan.leftBuffer);
        const uint32_t current = AXJoinAddress(v->pb.addr.currentAddressHi, v->pb.addr.currentAddressLo);
        if (SideOf(current, ring) == SideOf(pending, ring) && current >= pending)
            slot->state.store(VOICE_STATE_STOP);
    }
}

// The completions' shared first steps: the stream channel the read is for, or null when there is nothing
// more to do. A stopped channel's read only counts down. A read that brought nothing marks its stream
// failed. A failed request stays with the file library until it is cancelled, and its cancel is reported
// as well: the error cancels it, and the cancel's report counts down.
SNDStreamChannel* ReadChannel(kesRequestState state, kesRequestID id, uint32_t user)
{
    const int context = int(user & SND_STREAM_READ_CONTEXT_MASK);
    const int streamIndex = g_contexts[context].streamIndex;
    SNDStreamChannel* chan = streamIndex >= 0 ? &g_StreamChannels[streamIndex] : nullptr;
    if (state == KES_REQUEST_STATE_ERROR)
    {
        if (chan)
            chan->failure.store(STREAM_FAILURE_READ);
        kesCancelRequest(id);
        return nullptr;
    }
    if (chan && state != KES_REQUEST_STATE_COMPLETED)
        chan->failure.store(STREAM_FAILURE_READ);
    if (!chan || state != KES_REQUEST_STATE_COMPLETED)
    {
        CountDown(context);
        return nullptr;
    }
    return chan;
}

void DataReadCompletion(kesRequestState state, kesRequestID id, void* userData, bool atRingStart)
{
    const uint32_t user = uint32_t(uintptr_t(userData));
    SNDStreamChannel* chan = ReadChannel(state, id, user);
    if (!chan)
        return;
    const bool right = (user & SND_STREAM_READ_RIGHT) != 0;
    DriverVoice* slot = chan->driverVoices[right ? 1 : 0];
    const uint8_t* buffer = right ? chan->rightBuffer : chan->leftBuffer;
    const uint32_t ring = RingNibble(buffer);
    if (atRingStart)
    {
        if (slot)
        {
            // The DSP takes the frame header at the ring's start from the loop context when it wraps.
            if (AXVPB* v = slot->voice.load())
            {
                AXPBADPCMLOOP loop{};
                loop.loop_pred_scale = buffer[0];
                AXSetVoiceAdpcmLoop(v, &loop);
            }
            if (user & SND_STREAM_READ_PRIMING)
                chan->priming.fetch_sub(1);
            if (chan->ending)
                slot->endAddress.store(ring + 2 * chan->remSize - 1);
        }
    }
    else
    {
        if (user & SND_STREAM_READ_PRIMING)
            chan->priming.fetch_sub(1);
        if (chan->ending && slot)
            slot->endAddress.store(ring + 2 * (chan->remSize + SND_STREAM_HALF_BYTES) - 1);
    }
    CountDown(int(user & SND_STREAM_READ_CONTEXT_MASK));
}

// The disc's rest of side 0 behind a mono stream's prime data: its end, if in side 0, was set with the
// prime data.
void StreamPrimeRestReadCallback(kesRequestState state, kesRequestID id, void* userData)
{
    const uint32_t user = uint32_t(uintptr_t(userData));
    if (ReadChannel(state, id, user))
        CountDown(int(user & SND_STREAM_READ_CONTEXT_MASK));
}

// A primed start: the header from the prime data and side 0 filled from it. False when the start goes on
// as an unprimed one (*result untouched); otherwise *result is the start's result.
bool StartPrimed(int index, SNDStreamChannel& chan, const PrimedSound& prime, int* result)
{
    const int streamIndex = index - SND_FIRST_STREAM_CHANNEL;
    const snd_channel_info_t& info = g_snd.chaninfo[index];
    const snd_alias_t* alias = info.alias0;
    const WiiStreamFileName& name = FileNameOf(alias);
    WiiSoundHeader header;
    bool complete = prime.buffer && prime.size >= SND_STREAM_HEADER_BYTES;
    if (complete)
    {
        ConvertHeader(prime.buffer, &header);
        if (!SND_StreamHeaderValid(header, chan.file.length))
        {
            PrintBadHeader(alias);
            SND_StopStreamChannel(index);
            *result = SND_SetPlaybackIdNotPlayed(index);
            return true;
        }
        const bool stereo = IsStereo(header);
        const uint32_t part = stereo ? SND_STREAM_HALF_BYTES : SND_STREAM_PRIME_MONO_BYTES;
        const uint32_t chanSize = ChannelBytes(header);
        const uint64_t size = chanSize < part ? chanSize : part;
        complete =
            uint64_t(prime.size) >= SND_STREAM_HEADER_BYTES + (stereo ? SND_STREAM_HALF_BYTES : 0) + size;
    }
    // Prime data that does not hold what the start takes from it is none.
    if (!complete)
    {
        Com_Printf(CON_CHANNEL_SOUND,
                   "ERROR! Streamed sound '%s' from alias '%s\\%s' is primed but has no prime data\n",
                   name.info.raw.dir, name.info.raw.name, alias->aliasName);
        return false;
    }

    chan.soundHeader = header;
    chan.chanSize = ChannelBytes(header);
    chan.headerLoaded = true;
    const int context = chan.contextIndex;
    g_contexts[context].pendingCount.store(0);
    if (!InitializeStreamChannel(streamIndex))
        return false;

    const bool stereo = IsStereo(header);
    const uint32_t block = StartBlock(header, chan.startMsec);
    if (block != 0)
    {
        // The prime data holds the first block only: a start further in reads from the disc.
        chan.priming.store(stereo ? 2 : 1);
        FirstFill(chan, block);
    }
    else
    {
        const uint32_t part = stereo ? SND_STREAM_HALF_BYTES : SND_STREAM_PRIME_MONO_BYTES;
        const uint32_t size = chan.chanSize < part ? chan.chanSize : part;
        chan.ending = chan.chanSize <= SND_STREAM_HALF_BYTES;
        chan.remSize = chan.ending ? chan.chanSize : 0;
        chan.pos = 0;
        chan.chunkOffset = 0;
        chan.loaded = 0;
        if (stereo)
            chan.priming.store(2);
        AddPending(context, stereo ? 2 : 1);
        memcpy(chan.leftBuffer, prime.buffer + SND_STREAM_HEADER_BYTES, size);
        StreamReadCallback0(KES_REQUEST_STATE_COMPLETED, KES_REQUEST_ID_INVALID,
                            UserValue(uint32_t(context) | SND_STREAM_READ_PRIMING));
        if (stereo)
        {
            memcpy(chan.rightBuffer, prime.buffer + SND_STREAM_HEADER_BYTES + SND_STREAM_HALF_BYTES, size);
            StreamReadCallback0(
                KES_REQUEST_STATE_COMPLETED, KES_REQUEST_ID_INVALID,
                UserValue(uint32_t(context) | SND_STREAM_READ_PRIMING | SND_STREAM_READ_RIGHT));
        }
        else if (chan.chanSize > SND_STREAM_PRIME_MONO_BYTES)
        {
            const uint32_t rest = chan.chanSize - SND_STREAM_PRIME_MONO_BYTES;
            AddPending(context, 1);
            StreamFileRead(&chan.file, chan.leftBuffer + SND_STREAM_PRIME_MONO_BYTES,
                           int(SND_STREAM_HEADER_BYTES + SND_STREAM_PRIME_MONO_BYTES),
                           int(rest < SND_STREAM_PRIME_MONO_BYTES ? rest : SND_STREAM_PRIME_MONO_BYTES),
                           StreamPrimeRestReadCallback, UserValue(uint32_t(context)));
        }
        chan.pos = SND_STREAM_HALF_BYTES;
        chan.played = 0;
    }
    SND_UpdateStreamChannel(index, 0);
    *result = SND_AcquirePlaybackId(index, chan.totalMsec);
    return true;
}
} // namespace

// ---- stream files and their headers ---------------------------------------------------------------------

bool SND_StreamHeaderValid(const WiiSoundHeader& header, int fileLength)
{
    if (!header.sampleRate || !header.numSamples)
        return false;
    const uint64_t chanSize = ChannelBytes(header);
    const uint64_t frames = (uint64_t(header.numSamples) + ADPCM_FRAME_SAMPLES - 1) / ADPCM_FRAME_SAMPLES;
    if (frames * ADPCM_FRAME_BYTES > chanSize)
        return false;
    // One past the last byte of the data in the file; a stereo stream's right channel ends last.
    uint64_t end = SND_STREAM_HEADER_BYTES + chanSize;
    if (IsStereo(header))
    {
        const uint64_t last = chanSize - 1;
        end = SND_STREAM_HEADER_BYTES + SND_STREAM_HALF_BYTES + last % SND_STREAM_HALF_BYTES +
              2 * SND_STREAM_HALF_BYTES * (last / SND_STREAM_HALF_BYTES) + 1;
    }
    if (end > uint64_t(INT32_MAX))
        return false;
    return fileLength <= 0 || end <= uint64_t(fileLength);
}

// ---- voices ---------------------------------------------------------------------------------------------

void InitStreamADPCMVoice(DriverVoice* dv, WiiSoundHeader* soundHeader, bool stereo, int chan, void* buffer,
                          float initialVolume, int playbackRate, int startMsec)
{
    const uint32_t ring = RingNibble(buffer);
    // The reads begin at the block that holds the start, placed in side 0.
    const uint32_t current = ring + uint32_t(StartNibble(*soundHeader, startMsec) % HALF_NIBBLES);
    const uint32_t loop = ring + 2;
    const uint32_t end = ring + RING_NIBBLES - 1;
    ProgramADPCMVoice(dv, *soundHeader, chan, stereo, AX_PB_TYPE_STREAM, 1, loop, end, current, initialVolume,
                      playbackRate);
}

bool InitializeStreamChannel(int streamIndex)
{
    const int index = streamIndex + SND_FIRST_STREAM_CHANNEL;
    SNDStreamChannel& chan = g_StreamChannels[streamIndex];
    snd_channel_info_t& info = g_snd.chaninfo[index];
    const snd_alias_t* alias = info.alias0;
    const int bus = SND_AliasFlagsBus(alias->flags);
    const bool spatialized = SND_IsAliasSpatialized(alias);
    const WiiSoundHeader& header = chan.soundHeader;
    const bool stereo = IsStereo(header);
    if (!AcquireChannelVoices(index, bus, stereo, SND_STREAM_PRIORITY))
        return false;

    const int lengthMsec = LengthMsec(header);
    int startMsec = 0;
    if (info.fraction != 0.0f)
        startMsec = SND_TruncToInt(floorf(float(lengthMsec) * info.fraction + 0.5f));
    else if (info.timeshift != 0)
        startMsec = info.timeshift;
    else if (alias->flags & SND_ALIAS_FLAG_RANDOM_START)
        startMsec = SND_TruncToInt(floorf(Q_random() * float(lengthMsec) + 0.5f)) & ~255;
    // A shift back before the stream's start begins at its start: there is nothing earlier to play.
    if (startMsec < 0)
        startMsec = 0;
    if (startMsec != 0)
        info.startDelay = 0;
    const int64_t total = int64_t(lengthMsec) + info.startDelay;
    const int totalMsec = total > INT32_MAX ? INT32_MAX : int(total);
    chan.startMsec = startMsec;
    chan.totalMsec = totalMsec;
    SND_SetSoundFileChannelInfo(index, stereo ? 2 : 1, int(header.sampleRate), totalMsec, startMsec,
                                SFLS_LOADED);
    info.totalMsec = totalMsec;

    const float dry = SND_GetDryLevel(&info, SND_ATTENUATION_ALL);
    const float pitch = SND_GetPitch(&info);
    const int playbackRate = SND_TruncToInt(float(header.sampleRate) * pitch);
    InitStreamADPCMVoice(chan.driverVoices[0], &chan.soundHeader, stereo, 0, chan.leftBuffer, dry,
                         playbackRate, startMsec);
    if (stereo)
        InitStreamADPCMVoice(chan.driverVoices[1], &chan.soundHeader, stereo, 1, chan.rightBuffer, dry,
                             playbackRate, startMsec);
    if (spatialized)
        InitSpatializedChannel(&chan, stereo, dry, playbackRate);
    else
        SND_UpdateStreamChannelReverb(index);
    return true;
}

// ---- read contexts and completions ----------------------------------------------------------------------

int GetContext()
{
    for (int i = SND_STREAM_CONTEXTS - 1; i >= 0; --i)
        if (g_contexts[i].streamIndex < 0 && g_contexts[i].pendingCount.load() == 0)
            return i;
    return -1;
}

void StreamHeaderReadCallback(kesRequestState state, kesRequestID id, void* userData)
{
    const uint32_t user = uint32_t(uintptr_t(userData));
    SNDStreamChannel* chan = ReadChannel(state, id, user);
    if (!chan)
        return;
    WiiSoundHeader header;
    ConvertHeader(chan->leftBuffer, &header);
    if (!SND_StreamHeaderValid(header, chan->file.length))
        chan->failure.store(STREAM_FAILURE_HEADER);
    else
    {
        chan->soundHeader = header;
        chan->chanSize = ChannelBytes(header);
        chan->remSize = 0;
        chan->loaded = 0;
        chan->played = 0;
        chan->ending = false;
        chan->headerLoaded = true;
    }
    CountDown(int(user & SND_STREAM_READ_CONTEXT_MASK));
}

void StreamReadCallback0(kesRequestState state, kesRequestID id, void* userData)
{
    DataReadCompletion(state, id, userData, true);
}

void StreamReadCallback1(kesRequestState state, kesRequestID id, void* userData)
{
    DataReadCompletion(state, id, userData, false);
}

// ---- start and update -----------------------------------------------------------------------------------

int SND_StartAliasStreamOnChannel(SndStartAliasInfo* startAliasInfo, int index)
{
    const int streamIndex = index - SND_FIRST_STREAM_CHANNEL;
    const snd_alias_t* alias = startAliasInfo->alias0;
    const int bus = SND_AliasFlagsBus(alias->flags);
    if (!SND_HasFreeVoice(bus))
        return SND_SetPlaybackIdNotPlayed(index);
    // -1 is the channel's mark of a stream whose voices have started.
    if (startAliasInfo->startDelay == -1)
        startAliasInfo->startDelay = 0;
    const SoundFile* file = alias->soundFile;
    if (!file->exists)
    {
        char name[SND_SOUND_FILE_NAME_SIZE];
        Com_GetSoundFileName(alias, name, sizeof(name));
        Com_PrintError(
            CON_CHANNEL_ERROR,
            "Tried to play streamed sound '%s' from alias '%s', but it was not found at load time.\n", name,
            alias->aliasName);
        return SND_SetPlaybackIdNotPlayed(index);
    }
    SND_StopStreamChannel(index);

    SNDStreamChannel& chan = g_StreamChannels[streamIndex];
    chan.headerLoaded = false;
    chan.priming.store(1);
    chan.fraction = startAliasInfo->fraction;
    chan.timeshift = startAliasInfo->timeshift;
    chan.startDelay = startAliasInfo->startDelay;
    chan.aliasFlags = alias->flags;
    chan.totalMsec = -1;
    chan.failure.store(STREAM_FAILURE_NONE);
    SND_SetChannelStartInfo(index, startAliasInfo);
    SND_SetSoundFileChannelInfo(index, 0, 0, 0, 0, SFLS_LOADING);

    if (StreamFileDefined(&chan.file))
    {
        StreamFileClose(&chan.file);
        StreamFileSetUndefined(&chan.file);
    }
    const StreamedSound& stream = file->u.streamSnd;
    StreamFileOpen(&chan.file, &stream.filename);
    if (StreamFileMissing(&chan.file))
    {
        Com_PrintError(CON_CHANNEL_SOUND, "ERROR: Could not open file '%s\\%s.wds'\n",
                       stream.filename.info.raw.dir, stream.filename.info.raw.name);
        SND_ResetChannelInfo(index);
        return SND_SetPlaybackIdNotPlayed(index);
    }

    const int context = GetContext();
    if (context < 0)
    {
        Com_PrintError(CON_CHANNEL_SOUND,
                       "ERROR: all %d stream read contexts are busy; '%s\\%s.wds' not played\n",
                       SND_STREAM_CONTEXTS, stream.filename.info.raw.dir, stream.filename.info.raw.name);
        SND_ResetChannelInfo(index);
        return SND_SetPlaybackIdNotPlayed(index);
    }
    g_contexts[context].streamIndex = streamIndex;
    chan.contextIndex = context;

    if (SND_AliasFlagsType(alias->flags) == SAT_PRIMED)
    {
        int result;
        if (!stream.primeSnd)
            Com_Printf(CON_CHANNEL_SOUND,
                       "ERROR! Streamed sound '%s' from alias '%s\\%s' is primed but has no prime data\n",
                       stream.filename.info.raw.dir, stream.filename.info.raw.name, alias->aliasName);
        else if (StartPrimed(index, chan, *stream.primeSnd, &result))
            return result;
    }

    if (g_snd.paused && g_snd.pauseSettings[bus])
        return SND_SetPlaybackIdNotPlayed(index);
    // A primed start that found no voices holds its header already: reading it again could reset a stream
    // that is filling by then.
    if (!chan.headerLoaded)
    {
        AddPending(context, 1);
        StreamFileRead(&chan.file, chan.leftBuffer, 0, int(SND_STREAM_HEADER_BYTES), StreamHeaderReadCallback,
                       UserValue(uint32_t(context)));
    }
    return SND_AcquirePlaybackId(index, -1);
}

void SND_UpdateStreamChannel(int index, int frametime)
{
    const int streamIndex = index - SND_FIRST_STREAM_CHANNEL;
    SNDStreamChannel& chan = g_StreamChannels[streamIndex];
    if (chan.contextIndex < 0)
        return;
    snd_channel_info_t& info = g_snd.chaninfo[index];
    // A read that brought nothing is not played: the voice is still in the other half.
    if (const int failure = chan.failure.load(); failure != STREAM_FAILURE_NONE)
    {
        if (failure == STREAM_FAILURE_HEADER)
            PrintBadHeader(info.alias0);
        SND_StopChannelAndPlayChainAlias(index);
        return;
    }
    const bool looping = (chan.aliasFlags & SND_ALIAS_FLAG_LOOPING) != 0;
    if (info.alias0 && info.alias0->chainAliasName && chan.totalMsec != -1 && !looping &&
        info.startTime + chan.totalMsec - g_snd.time <= 0)
    {
        SND_StopChannelAndPlayChainAlias(index);
        return;
    }
    const bool stereo = IsStereo(chan.soundHeader);
    if (info.soundFileInfo.loadingState == SFLS_LOADING && chan.headerLoaded)
    {
        if (!InitializeStreamChannel(streamIndex))
        {
            SND_StopChannelAndPlayChainAlias(index);
            return;
        }
        SND_LengthNotify(index, chan.totalMsec);
        if (stereo)
            chan.priming.fetch_add(1);
        FirstFill(chan, StartBlock(chan.soundHeader, chan.startMsec));
        return;
    }
    if (info.paused)
        return;
    const bool ready = info.soundFileInfo.loadingState == SFLS_LOADED;
    DriverVoice* voice0 = chan.driverVoices[0];
    DriverVoice* voice1 = chan.driverVoices[1];
    if (info.startDelay == -1 && !looping && ready && !SND_VoiceRunning(voice0))
    {
        SND_StopChannelAndPlayChainAlias(index);
        return;
    }
    if (ready && SND_IsAliasSpatialized(info.alias0))
        SpatializeChannel(index);
    if (voice0)
    {
        const int level = SND_LinearToMixerLevel(SND_GetDryLevel(&info, SND_ATTENUATION_ALL));
        if (chan.spatialized)
            chan.axartVolume.attenuation = int32_t(uint32_t(level) << 16);
        else
            for (DriverVoice* slot : chan.driverVoices)
                if (slot)
                    if (AXVPB* v = slot->voice.load())
                        MIXSetInput(v, level);
    }

    if (info.startDelay != -1)
    {
        if (chan.priming.load() > 0)
            return;
        info.startDelay = info.startDelay - frametime > 0 ? info.startDelay - frametime : 0;
        if (info.startDelay != 0)
            return;
        info.startDelay = -1;
        if (!SND_VoiceDropped(voice0) && !SND_VoiceDropped(voice1))
        {
            if (voice0)
                voice0->state.store(VOICE_STATE_START);
            if (voice1)
                voice1->state.store(VOICE_STATE_START);
        }
        return;
    }

    if (!SND_VoiceRunning(voice0))
    {
        if (!looping)
            return;
        // A looping stream whose voice stopped (its data fits one half, so it had an end) starts again.
        chan.priming.store(stereo ? 2 : 1);
        info.startDelay = 0;
        RepointVoice(voice0, chan.leftBuffer);
        RepointVoice(voice1, chan.rightBuffer);
        FirstFill(chan, 0);
        return;
    }

    const AXVPB* v = voice0->voice.load();
    if (!v)
        return;
    const uint32_t current = AXJoinAddress(v->pb.addr.currentAddressHi, v->pb.addr.currentAddressLo);
    const uint32_t loop = AXJoinAddress(v->pb.addr.loopAddressHi, v->pb.addr.loopAddressLo);
    const uint32_t end = AXJoinAddress(v->pb.addr.endAddressHi, v->pb.addr.endAddressLo);
    const int side = current - loop >= (end - loop) / 2 ? 1 : 0;
    if (side != (chan.played & 1))
        ++chan.played;
    if (chan.ending)
        StopVoicesPastTheirEnd(chan);
    if (chan.played != chan.loaded)
        return;
    Refill(chan, looping);
}
