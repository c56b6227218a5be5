// The player state of a snapshot stream through our delta coder against zlib on the same states. A
// recorded stream of 1,000 frames (50 ms apart) of a player walking, turning, firing bursts, reloading,
// changing stance, taking hits and watching HUD elements fade in and out is generated deterministically.
// Subject: each frame coded against the one before with MSG_WriteDeltaPlayerstate and wrapped as a
// snapshot's payload is (MSG_WriteBitsCompress), then unwrapped and decoded with MSG_ReadDeltaPlayerstate.
// Peers on the same frames: each raw state (its memory image) through deflate level 1 on its own, frame
// by frame, and inflated back; and, as zlib's own way of coding against the previous frame, deflate level
// 1 with the previous raw state as its preset dictionary. Before timing, every coding must give the
// states back (the view angles excepted for ours: the server sends them only when the player's view is
// driven for it, and the client keeps its own); a difference fails the benchmark (exit code 1).
#include "core/com_print.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "ratio_report.h"
#include "server/msg_delta.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// 1,000 frames of 50 ms make 50 seconds of play, and the schedules in BuildStream are counted in
// frames, so changing either constant changes what the stream contains.
constexpr int FRAME_COUNT = 1000;
constexpr int FRAME_MSEC = 50;
constexpr int START_TIME = 10000;
// The size of the whole memory image, padding included, which is what zlib is given for a frame.
// It is an int, and the zlib calls take it as a length.
constexpr int RAW_SIZE = static_cast<int>(sizeof(playerState_s));

// The server time of frame f: frame 0 is at 10000 and frame 999 at 59950. The coder and the
// decoder both take their times from here, so they agree on every frame.
int FrameTime(int f)
{
    return START_TIME + f * FRAME_MSEC;
}

// A stance, held for 150 frames in turn: its flags, its eye height and its walking speed.
struct Stance
{
    int pmFlags;
    int eFlags;
    int viewHeight;
    float speed;
};
// Indexed by (f / 150) % 4, so crouching comes both before and after prone. The 1,000 frames pass
// through the table once (frames 0 to 599) and then stop within the prone entry of the second
// pass.
const Stance kStances[] = {
    {0, 0, PM_VIEWHEIGHT_STAND, 190.0f},
    {PMF_DUCKED, EF_CROUCHING, PM_VIEWHEIGHT_CROUCH, 120.0f},
    {PMF_PRONE, EF_PRONE, PM_VIEWHEIGHT_PRONE, 40.0f},
    {PMF_DUCKED, EF_CROUCHING, PM_VIEWHEIGHT_CROUCH, 120.0f},
};

// Starts a fade by storing its end colour at once and leaving the way there to fromColor, the
// start time and the duration. The element therefore changes on the frame the fade starts and not
// on the frames it runs through. fromColor must be taken before the alpha is overwritten, or the
// fade would start at its own end.
void FadeTo(hudelem_s* e, int time, int alpha, int fadeTime)
{
    e->fromColor = e->color;
    e->color.a = static_cast<uint8_t>(alpha);
    e->fadeStartTime = time;
    e->fadeTime = fadeTime;
}

// Runs a small simulation with no random input, so each run gives the same states. One state is
// carried from frame to frame and copied into the stream at the end of each, so a field that a
// frame does not touch keeps its value and costs a delta little.
std::vector<playerState_s> BuildStream()
{
    std::vector<playerState_s> stream(FRAME_COUNT);
    playerState_s ps{};
    ps.clientNum = 0;
    ps.viewlocked_entNum = ENTITYNUM_NONE;
    ps.groundEntityNum = ENTITYNUM_WORLD;
    ps.otherFlags = 4;
    ps.stats[0] = 100;
    ps.stats[2] = 100;
    ps.weapon = 3;
    ps.weapons[0] = 0x1A;
    ps.weaponmodels[3] = 1;
    ps.ammo[3] = 120;
    ps.ammoclip[3] = 30;
    ps.ammo[9] = 4; // grenades
    ps.speed = 190;
    ps.gravity = 800;
    ps.viewHeightTarget = PM_VIEWHEIGHT_STAND;
    ps.viewHeightCurrent = PM_VIEWHEIGHT_STAND;
    ps.dofFarStart = 2000.0f;
    ps.dofFarEnd = 8000.0f;
    ps.moveSpeedScaleMultiplier = 1.0f;
    ps.objective[0].state = OBJST_CURRENT;
    ps.objective[0].origin[0] = 2400.0f;
    ps.objective[0].icon = 3;
    hudelem_s* compass = &ps.hud[0];
    compass->type = HE_TYPE_MATERIAL;
    compass->x = 20.0f;
    compass->y = 380.0f;
    compass->width = 96;
    compass->height = 96;
    compass->materialIndex = 5;
    compass->color = {255, 255, 255, 255};
    // The element pointers point into ps.hud, so what the loop writes through them is part of the
    // next copy of ps.
    hudelem_s* ammo = &ps.hud[1];
    ammo->type = HE_TYPE_VALUE;
    ammo->x = 560.0f;
    ammo->y = 440.0f;
    ammo->fontScale = 1.5f;
    ammo->color = {255, 255, 255, 255};
    ammo->value = 30.0f;
    hudelem_s* objective = &ps.hud[2];
    objective->type = HE_TYPE_TEXT;
    objective->x = 320.0f;
    objective->y = 100.0f;
    objective->text = 17;
    // Alpha 0 keeps the text invisible until the fade at frame 100; the damage indicator and the
    // hint start the same way.
    objective->color = {255, 255, 200, 0};
    hudelem_s* damage = &ps.hud[3];
    damage->type = HE_TYPE_DAMAGE_INDICATOR;
    damage->color = {200, 0, 0, 0};
    hudelem_s* hint = &ps.hud[4];
    hint->type = HE_TYPE_TEXT;
    hint->x = 320.0f;
    hint->y = 300.0f;
    hint->text = 23;
    hint->color = {255, 255, 255, 0};

    float yaw = 0.0f;
    for (int f = 0; f < FRAME_COUNT; ++f)
    {
        const int time = FrameTime(f);
        ps.commandTime = time - 3;
        const Stance& stance = kStances[(f / 150) % 4];
        ps.pm_flags = stance.pmFlags;
        // Assigning the stance's flags also clears the EF_FIRING that the frame before may have
        // added, so the flag stands just on frames with a shot.
        ps.eFlags = stance.eFlags;
        ps.viewHeightTarget = stance.viewHeight;
        float eye = ps.viewHeightCurrent;
        // The eye height moves 4 units a frame towards the stance's height, and the next line
        // snaps it there once less than 4 remain, so it cannot swing about the target. With 10
        // units to go it leaves 6, then 2, which snaps to 0.
        eye += eye < stance.viewHeight ? 4.0f : eye > stance.viewHeight ? -4.0f : 0.0f;
        ps.viewHeightCurrent = std::fabs(eye - stance.viewHeight) < 4.0f ? stance.viewHeight : eye;

        // Walking and turning, with a pause every 200 frames.
        bool moving = f % 200 < 170;
        // The yaw swings between -30 and 30 degrees and goes on turning during the pauses in
        // walking.
        yaw = 30.0f * sinf(static_cast<float>(f) / 100.0f);
        // Degrees to radians, for cosf and sinf.
        float rad = yaw * 0.017453292f;
        float speed = moving ? stance.speed : 0.0f;
        ps.velocity[0] = speed * cosf(rad);
        ps.velocity[1] = speed * sinf(rad);
        // 0.05 is FRAME_MSEC in seconds and has to change with it, or the origin no longer follows
        // from the velocity.
        ps.origin[0] += ps.velocity[0] * 0.05f;
        ps.origin[1] += ps.velocity[1] * 0.05f;
        ps.viewangles[1] = yaw;
        ps.viewangles[0] = 5.0f * sinf(static_cast<float>(f) / 37.0f);
        // The cycle stays within a byte: 252 + 9 gives 261, which wraps to 5. It holds its value
        // while the player stands still.
        ps.bobCycle = moving ? (ps.bobCycle + 9) & 255 : ps.bobCycle;
        // The cast and the division both round towards zero, so the direction stays between -7 and
        // 7.
        ps.movementDir = moving ? static_cast<int>(yaw) / 4 : 0;
        ps.legsAnim = moving ? 12 + (f / 150) % 4 : 4;
        ps.torsoAnim = ps.legsAnim + 40;

        // Bursts of fire, a reload when the clip runs out.
        bool firing = f % 40 < 10 && ps.ammoclip[3] > 0;
        // The branches are ordered so that a reload, once begun, blocks firing until it ends. A
        // clip of 30 lasts three bursts of ten, so the first runs out at frame 89. The timer of
        // 2500 then falls by 50 a frame to 50 at frame 138, and frame 139 refills the clip; the
        // burst due at frame 120 is skipped.
        if (ps.weaponstate == WEAPON_RELOADING && ps.weaponTime <= FRAME_MSEC)
        {
            // Takes what the clip lacks or what the reserve still has, whichever is less. The
            // reserve of 120 gives four full reloads, so with the first clip there are 150 shots,
            // the last at frame 729; after that the player no longer fires.
            int take = 30 - ps.ammoclip[3] < ps.ammo[3] ? 30 - ps.ammoclip[3] : ps.ammo[3];
            ps.ammoclip[3] = static_cast<int16_t>(ps.ammoclip[3] + take);
            ps.ammo[3] = static_cast<int16_t>(ps.ammo[3] - take);
            ps.weaponstate = WEAPON_READY;
            ps.weaponTime = 0;
        }
        else if (ps.weaponstate == WEAPON_RELOADING)
        {
            ps.weaponTime -= FRAME_MSEC;
        }
        else if (firing)
        {
            ps.eFlags |= EF_FIRING;
            ps.weaponstate = WEAPON_FIRING;
            ps.weaponTime = 100;
            ps.ammoclip[3] = static_cast<int16_t>(ps.ammoclip[3] - 1);
            // The low two bits of the sequence pick one of four slots, so each shot overwrites the
            // event from four shots before.
            ps.events[ps.eventSequence & 3] = EV_FIRE_WEAPON;
            ps.eventParms[ps.eventSequence & 3] = 3;
            ps.eventSequence = (ps.eventSequence + 1) & 255;
            ps.aimSpreadScale = 40.0f + static_cast<float>(f % 40) * 6.0f;
            // The reload starts on the frame of the last shot and replaces the firing state set
            // above. With an empty reserve it does not start, and the next frame falls through to
            // the ready state.
            if (ps.ammoclip[3] == 0 && ps.ammo[3] > 0)
            {
                ps.weaponstate = WEAPON_RELOADING;
                ps.weaponTime = 2500;
            }
        }
        else
        {
            ps.weaponstate = WEAPON_READY;
            ps.weaponTime = 0;
            ps.aimSpreadScale = ps.aimSpreadScale > 40.0f ? ps.aimSpreadScale - 10.0f : 40.0f;
        }
        // Set after the weapon branches, so the counter on the HUD matches the clip of the same
        // frame.
        ammo->value = static_cast<float>(ps.ammoclip[3]);

        // A hit every 230 frames, the health coming back, the damage indicator fading.
        if (f % 230 == 115)
        {
            // Hits fall on frames 115, 345, 575 and 805. One point returns every fourth frame, so
            // the 25 lost are back about 100 frames later, before the next hit: health stays
            // between 75 and 100.
            ps.stats[0] -= 25;
            ps.damageEvent = (ps.damageEvent + 1) & 255;
            ps.damageYaw = (f / 7) & 255;
            ps.damageCount = 25;
            // FadeTo copies the current colour as the start of the fade, so the alpha has to be
            // raised first; otherwise the indicator would fade from 0 to 0.
            damage->color.a = 255;
            FadeTo(damage, time, 0, 1500);
        }
        else if (ps.stats[0] < 100 && f % 4 == 0)
        {
            ps.stats[0] += 1;
        }
        // The objective text fades in and out; the hint blinks.
        if (f == 100)
            FadeTo(objective, time, 255, 500);
        if (f == 300)
            FadeTo(objective, time, 0, 1000);
        if (f % 200 == 20)
            FadeTo(hint, time, 255, 250);
        if (f % 200 == 80)
            FadeTo(hint, time, 0, 250);
        stream[static_cast<size_t>(f)] = ps;
    }
    return stream;
}

// Built on the first call and shared from then on, so all the codings work on the very same bytes.
const std::vector<playerState_s>& Stream()
{
    static const std::vector<playerState_s> stream = BuildStream();
    return stream;
}

// Filled by the encoding cases as they run. A case left out by a benchmark filter has no entry,
// which main has to allow for. The keys are also what main looks up, so their spelling must match
// there.
std::map<std::string, double> packedBytes; // case name -> bytes of the whole stream

// Our coder's payload of each frame: the delta against the frame before, wrapped.
struct OurStream
{
    // EncodeOurs stores by index, so this must already hold FRAME_COUNT entries when it is passed
    // as keep.
    std::vector<std::vector<unsigned char>> frames;
    size_t bytes = 0;
};

// Called by the encode case, by Ours and by SameAnswers, since any of them could come first; the
// flag makes later calls return at once. It must have run before the first message is coded. The
// flag has no lock, so the calls belong on one thread.
void StartEngine()
{
    static bool started;
    if (started)
        return;
    OSInit();
    Sys_InitMainThread();
    com_printsDroppedForTest = true;
    MSG_InitHuffman();
    started = true;
}

// Codes the whole stream and returns the wrapped size. Both buffers are reused for each frame and
// must hold MSG_DECOMPRESS_BUFFER_SIZE bytes. With keep set, each payload is copied out before the
// next frame overwrites it; the timed case passes null and so does not pay for the copies.
size_t EncodeOurs(const std::vector<playerState_s>& stream, unsigned char* delta, unsigned char* wrapped,
                  OurStream* keep)
{
    SnapshotInfo_s snapInfo{};
    size_t bytes = 0;
    for (int f = 0; f < FRAME_COUNT; ++f)
    {
        msg_t msg;
        MSG_Init(&msg, delta, MSG_DECOMPRESS_BUFFER_SIZE);
        // Frame 0 has no predecessor: it gets delta time 0 and a null base state. Frame 1 is coded
        // against time 10000, frame 2 against 10050.
        snapInfo.snapshotDeltaTime = f ? FrameTime(f - 1) : 0;
        MSG_WriteDeltaPlayerstate(&snapInfo, &msg, FrameTime(f),
                                  f ? &stream[static_cast<size_t>(f - 1)] : nullptr,
                                  &stream[static_cast<size_t>(f)]);
        int size = MSG_WriteBitsCompress(true, delta, msg.cursize, wrapped, MSG_DECOMPRESS_BUFFER_SIZE);
        bytes += static_cast<size_t>(size);
        if (keep)
            keep->frames[static_cast<size_t>(f)].assign(wrapped, wrapped + size);
    }
    return bytes;
}

const OurStream& Ours()
{
    static const OurStream ours = []
    {
        StartEngine();
        OurStream s;
        s.frames.resize(FRAME_COUNT);
        std::vector<unsigned char> delta(MSG_DECOMPRESS_BUFFER_SIZE), wrapped(MSG_DECOMPRESS_BUFFER_SIZE);
        s.bytes = EncodeOurs(Stream(), delta.data(), wrapped.data(), &s);
        return s;
    }();
    return ours;
}

// Rebuilds the states in order, since each needs the one before it in out, which must already hold
// FRAME_COUNT entries. The base is the decoder's own result and not the original state the encoder
// used, so an error in one frame can carry into later ones.
void DecodeOurs(const OurStream& ours, unsigned char* unwrapped, std::vector<playerState_s>* out)
{
    for (int f = 0; f < FRAME_COUNT; ++f)
    {
        const std::vector<unsigned char>& frame = ours.frames[static_cast<size_t>(f)];
        int length = MSG_ReadBitsCompress(frame.data(), static_cast<int>(frame.size()), unwrapped,
                                          MSG_DECOMPRESS_BUFFER_SIZE);
        msg_t msg;
        MSG_Init(&msg, unwrapped, MSG_DECOMPRESS_BUFFER_SIZE);
        // Tells the reader how much of the buffer belongs to this frame; bytes beyond it may be
        // left from a longer one.
        msg.cursize = length;
        MSG_ReadDeltaPlayerstate(0, &msg, FrameTime(f), f ? &(*out)[static_cast<size_t>(f - 1)] : nullptr,
                                 &(*out)[static_cast<size_t>(f)], true);
    }
}

// zlib level 1, one stream per frame; with a dictionary, the previous raw frame is preset.
class Deflater
{
  public:
    explicit Deflater(bool dictionary) : dictionary_(dictionary)
    {
        deflateInit(&stream_, 1);
        // deflateBound gives the worst case for one state, so Frame can finish in a single deflate
        // call without growing the buffer.
        out_.resize(deflateBound(&stream_, RAW_SIZE));
    }
    ~Deflater() { deflateEnd(&stream_); }

    // The packed bytes of frame f.
    size_t Frame(const std::vector<playerState_s>& states, int f)
    {
        // Drops the history of the last frame but keeps the allocated memory and the level, so
        // each frame is a complete stream of its own. The dictionary has to be set after this
        // reset and before the first deflate call.
        deflateReset(&stream_);
        // zlib matches reach back at most 32 KB, and the same field of the previous state lies
        // RAW_SIZE bytes back, so the preset helps fully just while a state is smaller than that
        // window.
        if (dictionary_ && f > 0)
            deflateSetDictionary(
                &stream_, reinterpret_cast<const Bytef*>(&states[static_cast<size_t>(f - 1)]), RAW_SIZE);
        stream_.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(&states[static_cast<size_t>(f)]));
        stream_.avail_in = RAW_SIZE;
        stream_.next_out = out_.data();
        stream_.avail_out = static_cast<uInt>(out_.size());
        deflate(&stream_, Z_FINISH);
        // The packed size is the buffer less what is left of it: with 1000 bytes of room and 940
        // unused, the frame took 60. Out holds these bytes until the next call.
        return out_.size() - stream_.avail_out;
    }
    const unsigned char* Out() const { return out_.data(); }

  private:
    bool dictionary_;
    // Zeroed, so that zlib finds null allocators and uses its own.
    z_stream stream_{};
    std::vector<unsigned char> out_;
};

struct ZlibStream
{
    std::vector<std::vector<unsigned char>> frames;
    size_t bytes = 0;
};

// Keeps one stream for each of the two settings, and an empty frames vector marks the one not
// built yet. SameAnswers asks for both before any timing.
const ZlibStream& Zlib(bool dictionary)
{
    static ZlibStream streams[2];
    ZlibStream& s = streams[dictionary ? 1 : 0];
    if (s.frames.empty())
    {
        Deflater deflater(dictionary);
        s.frames.resize(FRAME_COUNT);
        for (int f = 0; f < FRAME_COUNT; ++f)
        {
            size_t n = deflater.Frame(Stream(), f);
            s.frames[static_cast<size_t>(f)].assign(deflater.Out(), deflater.Out() + n);
            s.bytes += n;
        }
    }
    return s;
}

// Inflates every frame of a stream into out; false when one does not come back whole.
bool InflateStream(const ZlibStream& s, bool dictionary, std::vector<playerState_s>* out)
{
    z_stream z{};
    inflateInit(&z);
    bool whole = true;
    for (int f = 0; f < FRAME_COUNT; ++f)
    {
        inflateReset(&z);
        const std::vector<unsigned char>& frame = s.frames[static_cast<size_t>(f)];
        z.next_in = const_cast<Bytef*>(frame.data());
        z.avail_in = static_cast<uInt>(frame.size());
        z.next_out = reinterpret_cast<Bytef*>(&(*out)[static_cast<size_t>(f)]);
        z.avail_out = RAW_SIZE;
        int result = inflate(&z, Z_FINISH);
        // A stream made with a dictionary stops after its header and asks for it. The state just
        // inflated into out serves, as it must equal, byte for byte, the one given to deflate; the
        // second call then goes on from where the first stopped.
        if (result == Z_NEED_DICT && dictionary && f > 0)
        {
            inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(&(*out)[static_cast<size_t>(f - 1)]),
                                 RAW_SIZE);
            result = inflate(&z, Z_FINISH);
        }
        // A frame counts as whole if its stream ended and filled the state exactly. One failure
        // keeps the result false for the rest.
        whole = whole && result == Z_STREAM_END && z.avail_out == 0;
    }
    inflateEnd(&z);
    return whole;
}

void BM_DeltaEncode(benchmark::State& state)
{
    StartEngine();
    const std::vector<playerState_s>& stream = Stream();
    std::vector<unsigned char> delta(MSG_DECOMPRESS_BUFFER_SIZE), wrapped(MSG_DECOMPRESS_BUFFER_SIZE);
    size_t bytes = 0;
    for (auto _ : state)
    {
        bytes = EncodeOurs(stream, delta.data(), wrapped.data(), nullptr);
        benchmark::DoNotOptimize(wrapped[0]);
    }
    packedBytes["delta coder"] = static_cast<double>(bytes);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_DeltaDecode(benchmark::State& state)
{
    const OurStream& ours = Ours();
    std::vector<unsigned char> unwrapped(MSG_DECOMPRESS_BUFFER_SIZE);
    std::vector<playerState_s> out(FRAME_COUNT);
    for (auto _ : state)
    {
        DecodeOurs(ours, unwrapped.data(), &out);
        benchmark::DoNotOptimize(out[0].origin[0]);
    }
}

// One iteration packs the whole stream, as in the delta case, so their times compare directly. The
// Deflater is made outside the loop, which keeps zlib's allocation out of the timing, and the byte
// count restarts with each pass.
void DeflateCase(benchmark::State& state, bool dictionary, const char* name)
{
    const std::vector<playerState_s>& stream = Stream();
    Deflater deflater(dictionary);
    size_t bytes = 0;
    for (auto _ : state)
    {
        bytes = 0;
        for (int f = 0; f < FRAME_COUNT; ++f)
            bytes += deflater.Frame(stream, f);
        benchmark::DoNotOptimize(deflater.Out()[0]);
    }
    packedBytes[name] = static_cast<double>(bytes);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_DeflateLevel1(benchmark::State& state)
{
    DeflateCase(state, false, "deflate level 1");
}

void BM_DeflateLevel1PreviousFrame(benchmark::State& state)
{
    DeflateCase(state, true, "deflate level 1, previous frame preset");
}

void InflateCase(benchmark::State& state, bool dictionary)
{
    const ZlibStream& s = Zlib(dictionary);
    std::vector<playerState_s> out(FRAME_COUNT);
    for (auto _ : state)
    {
        // The result is not looked at here, since SameAnswers has checked the same streams before.
        // inflateInit and inflateEnd are inside the timed call, once per 1,000 frames.
        InflateStream(s, dictionary, &out);
        benchmark::DoNotOptimize(out[0].origin[0]);
    }
}

void BM_Inflate(benchmark::State& state)
{
    InflateCase(state, false);
}

void BM_InflatePreviousFrame(benchmark::State& state)
{
    InflateCase(state, true);
}

// Compares memory images, so padding counts and floats must match bit for bit: 0.0 and -0.0 would
// differ.
bool SameStates(const playerState_s& a, const playerState_s& b)
{
    return memcmp(&a, &b, sizeof(a)) == 0;
}

// Whether each coding gives the stream back.
bool SameAnswers()
{
    StartEngine();
    const std::vector<playerState_s>& stream = Stream();
    bool same = true;
    std::vector<unsigned char> unwrapped(MSG_DECOMPRESS_BUFFER_SIZE);
    std::vector<playerState_s> out(FRAME_COUNT);
    DecodeOurs(Ours(), unwrapped.data(), &out);
    for (int f = 0; f < FRAME_COUNT && same; ++f)
    {
        playerState_s decoded = out[static_cast<size_t>(f)];
        // Puts the original view angles into a copy of the decoded state, so the comparison covers
        // all other bytes while out stays as decoded.
        memcpy(decoded.viewangles, stream[static_cast<size_t>(f)].viewangles, sizeof(decoded.viewangles));
        if (!SameStates(decoded, stream[static_cast<size_t>(f)]))
        {
            printf("the delta coder gives frame %d back otherwise\n", f);
            same = false;
        }
    }
    for (bool dictionary : {false, true})
    {
        std::vector<playerState_s> inflated(FRAME_COUNT);
        bool whole = InflateStream(Zlib(dictionary), dictionary, &inflated);
        for (int f = 0; f < FRAME_COUNT && whole; ++f)
            whole = SameStates(inflated[static_cast<size_t>(f)], stream[static_cast<size_t>(f)]);
        if (!whole)
        {
            printf("zlib's inflate%s gives other states than it deflated\n", dictionary ? " (preset)" : "");
            same = false;
        }
    }
    return same;
}

// The names registered here are the ones main passes to PrintRatio, so a renamed function must be
// renamed there too.
BENCHMARK(BM_DeltaEncode);
BENCHMARK(BM_DeflateLevel1);
BENCHMARK(BM_DeflateLevel1PreviousFrame);
BENCHMARK(BM_DeltaDecode);
BENCHMARK(BM_Inflate);
BENCHMARK(BM_InflatePreviousFrame);

} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    // Runs before the timing and also builds the shared streams, so the decoding cases find them
    // ready.
    if (!SameAnswers())
    {
        printf("a coding does not give the stream back: no ratio is printed\n");
        return 1;
    }
    printf("the delta coder and zlib each give the stream back\n");
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\nStream: %d frames of a %d-byte player state (%d raw bytes)\n", FRAME_COUNT, RAW_SIZE,
           FRAME_COUNT * RAW_SIZE);
    printf("Time ratios over paired repetitions (higher: the first is slower):\n");
    reporter.PrintRatio("delta encode / deflate level 1", "BM_DeltaEncode", "BM_DeflateLevel1", "at most 1");
    reporter.PrintRatio("delta encode / deflate, previous frame preset", "BM_DeltaEncode",
                        "BM_DeflateLevel1PreviousFrame");
    reporter.PrintRatio("delta decode / inflate", "BM_DeltaDecode", "BM_Inflate");
    reporter.PrintRatio("delta decode / inflate, previous frame preset", "BM_DeltaDecode",
                        "BM_InflatePreviousFrame");
    printf("Bytes of the whole stream (goal for the delta coder: fewer than deflate level 1):\n");
    for (const auto& [name, bytes] : packedBytes)
        printf("  %-44s %9.0f bytes  %7.1f per frame\n", name.c_str(), bytes, bytes / FRAME_COUNT);
    // Both entries are checked first, because the map's [] would add a missing name with 0 and the
    // ratio would divide by it.
    if (packedBytes.count("delta coder") && packedBytes.count("deflate level 1"))
        printf("  %-44s %9.3f\n", "delta coder / deflate level 1",
               packedBytes["delta coder"] / packedBytes["deflate level 1"]);
    if (packedBytes.count("delta coder") && packedBytes.count("deflate level 1, previous frame preset"))
        printf("  %-44s %9.3f\n", "delta coder / deflate, previous frame preset",
               packedBytes["delta coder"] / packedBytes["deflate level 1, previous frame preset"]);
    benchmark::Shutdown();
    return 0;
}
