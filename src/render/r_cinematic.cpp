// Movie playback: the requests of the main thread, the pool and its hunks, the host step that runs the
// movie thread one update per back-end frame, the thread itself, and the update that opens, advances and
// closes the movie and shares the disc with the asset loader.
#include "render/r_cinematic.h"

#include "core/com_print.h"
#include "core/kx_glue.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "database/database.h"
#include "host/loader/loader.h"
#include "host/movie/movie_format.h"
#include "platform/sys_services.h"
#include "render/r_image.h"
#include "render_back/rb_inputs.h"
#include "sound/sound.h"

#include <cstring>

// Plays one movie at a time through a request and handshake scheme. The main thread's calls only
// write target fields under locks; R_Cinematic_UpdateFrame then lets the movie thread run one
// update, waits for it and binds the decoded frame's images. The movie thread takes the request,
// closes the old movie, opens the new one and advances it. The library's memory, the frame
// textures and the sound data come from hunks carved out of one pool, which must be allocated
// before a movie opens and freed only after it closes.
CinematicGlob cinematicGlob;
// Apart from resets, TO_HOST values are stored by the movie thread and FROM_HOST values by the
// host. Each side stores the state before it sets the other's event, so whoever wakes finds the
// state that goes with the signal.
std::atomic<CinematicThreadState> g_cinematicThreadState{CINEMATIC_THREAD_STATE_TO_HOST_BETWEEN_UPDATES};

namespace
{
constexpr uint32_t BINK_OPEN_FLAGS_FILE =
    BINK_OPEN_FILE | BINK_OPEN_ALPHA | BINK_OPEN_SOUND_TRACK | BINK_OPEN_CALLER_BUFFERS; // 0x01104400
constexpr uint32_t BINK_OPEN_FLAGS_MEMORY =
    BINK_OPEN_MEMORY | BINK_OPEN_ALPHA | BINK_OPEN_SOUND_TRACK | BINK_OPEN_CALLER_BUFFERS; // 0x04104400

constexpr int CINEMATIC_THREAD_WAIT_MSEC = 16;
constexpr int CINEMATIC_HOST_WAIT_MSEC = 1;
constexpr int CINEMATIC_FRAMES_BEFORE_HUNK_CLOSE = 5;
constexpr int CINEMATIC_FREE_TRIES = 100;
constexpr int CINEMATIC_ALLOC_WAIT_MAX_MSEC = 1000;
constexpr int CINEMATIC_RAWFILE_WAIT_MSEC = 8000;

// The library's own structures hold words of the host's widest alignment.
constexpr uint32_t BINK_ALLOC_ALIGN = 16;

uint32_t s_movieTrack;
BinkSoundMemory s_aramCallbacks = {aramMalloc, aramFree};

// With the flag set, an open is not announced to the host, and the host waits through the whole
// update, however long the open takes.
bool Sync()
{
    return (cinematicGlob.playbackFlags & CINEMATIC_FLAG_SYNC) != 0;
}

// A zero base marks a closed hunk. The master hunk stands for them all, since the others are
// carved from it and closed along with it.
bool HunksOpen()
{
    return cinematicGlob.masterHunk.base != 0;
}

void HunkOpen(CinematicHunk* hunk, void* base, uint32_t size)
{
    hunk->base = reinterpret_cast<uintptr_t>(base);
    hunk->end = hunk->base + size;
    R_Cinematic_HunkReset(hunk);
}

void HunkClose(CinematicHunk* hunk)
{
    *hunk = CinematicHunk{};
}

// A failed allocation leaves the front past the back; that must count as 0, because the unsigned
// difference would wrap to a huge size.
uint32_t HunkFree(const CinematicHunk& hunk)
{
    return hunk.atFront <= hunk.atBack ? uint32_t(hunk.atBack - hunk.atFront) : 0;
}

// Only the descriptors are cleared, and the pool itself stays allocated. The next start sees
// HunksOpen() false and opens the master hunk on the pool anew.
void CloseHunks()
{
    HunkClose(&cinematicGlob.masterHunk);
    HunkClose(&cinematicGlob.binkHunk);
    HunkClose(&cinematicGlob.residentHunk);
    HunkClose(&cinematicGlob.audioHunk);
    HunkClose(&cinematicGlob.textureSets[0].textureHunk);
    HunkClose(&cinematicGlob.textureSets[1].textureHunk);
}

// The hunks of one movie: set 0 from the front of the pool, set 1 from its back.
void CarveHunks(int textureSet, unsigned int flags)
{
    uint32_t binkSize = CINEMATIC_BINK_HUNK_SIZE;
    uint32_t residentSize = 0;
    if ((flags & CINEMATIC_FLAG_MEMORY) && !(flags & CINEMATIC_FLAG_BIK_FOLDER))
    {
        binkSize = CINEMATIC_RESIDENT_BINK_HUNK_SIZE;
        residentSize = CINEMATIC_RESIDENT_HUNK_SIZE;
    }
    CinematicHunk* hunks[4] = {&cinematicGlob.binkHunk, &cinematicGlob.residentHunk,
                               &cinematicGlob.textureSets[textureSet].textureHunk, &cinematicGlob.audioHunk};
    uint32_t sizes[4] = {binkSize, residentSize, CINEMATIC_TEXTURE_HUNK_SIZE, CINEMATIC_AUDIO_HUNK_SIZE};
    for (int i = 0; i < 4; ++i)
    {
        // The four pieces are taken in array order. Set 0 therefore has its library hunk lowest in
        // the pool, while set 1 takes the same pieces downwards and has it highest. A piece of
        // size 0 moves nothing.
        void* base = textureSet == 0 ? R_Cinematic_HunkAllocFront(&cinematicGlob.masterHunk, sizes[i])
                                     : R_Cinematic_HunkAllocBack(&cinematicGlob.masterHunk, sizes[i]);
        HunkOpen(hunks[i], base, sizes[i]);
    }
}

void BindCodeImages(GfxImage* y, GfxImage* cr, GfxImage* cb, GfxImage* a, GfxImage* yaDeswizzle,
                    GfxImage* crcbDeswizzle)
{
    GfxImage** images = gfxCmdBufInput.codeImages;
    images[TEXTURE_SRC_CODE_CINEMATIC_Y] = y;
    images[TEXTURE_SRC_CODE_CINEMATIC_CR] = cr;
    images[TEXTURE_SRC_CODE_CINEMATIC_CB] = cb;
    images[TEXTURE_SRC_CODE_CINEMATIC_A] = a;
    images[TEXTURE_SRC_CODE_CINEMATIC_YA_DESWIZZLE] = yaDeswizzle;
    images[TEXTURE_SRC_CODE_CINEMATIC_CRCB_DESWIZZLE] = crcbDeswizzle;
}

// Black and grey: no movie frame, which draws black.
void BindBlack()
{
    BindCodeImages(rgi.blackImage, rgi.grayImage, rgi.grayImage, rgi.blackImage, nullptr, nullptr);
}

void BindFrame()
{
    int frame = cinematicGlob.activeImageFrame;
    if (frame == -1)
    {
        BindBlack();
        return;
    }
    // The set is the one the shown frame was decoded into, not activeTextureSet: that one flips as
    // soon as a new movie starts, before it has decoded anything.
    CinematicTextureSet& set = cinematicGlob.textureSets[cinematicGlob.activeImageFrameTextureSet];
    BindCodeImages(&set.imageY[frame], &set.imageCr[frame], &set.imageCb[frame], &set.imageA[frame],
                   &set.imageYAdeswizzle, &set.imageCRcBdeswizzle);
}

// Requests made before the display's creation find no movie thread yet.
bool HaveThread()
{
    return threadId[THREAD_CONTEXT_CINEMATIC] != nullptr;
}

void SetHighPriority()
{
    if (HaveThread())
        Sys_SetCinematicsThreadHighPriority();
    cinematicGlob.atHighPriority = true;
}

void SetLowPriority()
{
    if (HaveThread())
        Sys_SetCinematicsThreadLowPriority();
    cinematicGlob.atHighPriority = false;
}

// The read buffer's fill in percent; a memory movie, or a read size of 0, counts as full.
uint32_t ReadBufferFill(BINKREALTIME* rt)
{
    // The realtime data is fetched before the early returns because R_Cinematic_Advance also takes
    // the movie's time from it, for memory movies too.
    BinkGetRealtime(cinematicGlob.bink, rt, 0);
    if (cinematicGlob.playbackFlags & CINEMATIC_FLAG_MEMORY)
        return 100;
    if (rt->ReadBufferUsed >= rt->ReadBufferSize || cinematicGlob.binkIOSize == 0)
        return 100;
    // The product is 64 bits wide because a fill above 42,949,672 bytes times 100 would overflow
    // 32 bits. With a read size of 2 MiB, 512 KiB in the buffer gives 25.
    return uint32_t(uint64_t(rt->ReadBufferUsed) * 100 / cinematicGlob.binkIOSize);
}

void GiveDiscBack()
{
    // The movie's background reading is suspended before the loader's thread may go on, so the two
    // do not compete for the disc. Needs an open movie; hasFileIO is left to the caller.
    BinkControlBackgroundIO(cinematicGlob.bink, BINK_BACKGROUND_SUSPEND);
    Sys_ResumeDatabaseThread(THREAD_OWNER_CINEMATICS);
}

void TakeDisc()
{
    BinkControlBackgroundIO(cinematicGlob.bink, BINK_BACKGROUND_RESUME);
    Sys_SuspendDatabaseThread(THREAD_OWNER_CINEMATICS);
}

// The movie thread's check between updates: a full buffer lets the asset loader read again.
void R_Cinematic_CheckBinkIO()
{
    if (!cinematicGlob.hasFileIO || !cinematicGlob.bink)
        return;
    BINKREALTIME rt;
    // This is the same mark as the advance's "above 95". The check only gives the disc back;
    // taking it again is left to the advance, which does so below 25 percent, and the wide gap
    // keeps the disc from changing hands at every small change of the fill.
    if (ReadBufferFill(&rt) >= 96)
    {
        GiveDiscBack();
        cinematicGlob.hasFileIO = false;
    }
}

// The movie thread hands the processor's frame back to the host and waits to be told to go on.
void HandOver(CinematicThreadState state)
{
    g_cinematicThreadState.store(state);
    // The thread clears its own wake-up before it signals the host. Done the other way round, the
    // reset could wipe out an answer the host had already given, and the thread would wait on.
    Sys_ResetCinematicsHostOutstandingRequestEvent();
    Sys_SetCinematicsThreadOutstandingRequestEvent();
    while (!Sys_WaitForCinematicsHostOutstandingRequestEventTimeout(CINEMATIC_THREAD_WAIT_MSEC))
        R_Cinematic_CheckBinkIO();
}

} // namespace

// A raw-file movie made ready for the library: whole words only, swapped once when it begins 'B', 'I',
// 'K', 'i', and no longer than the raw file holds.
bool R_Cinematic_PrepareRawFile(RawFile* rawfile, char* errorText, int errorTextSize)
{
    // The negative test must come before the length is turned into an unsigned number below. Whole
    // words are needed because the swap handles four bytes at a time and would otherwise run past
    // the end.
    if (rawfile->len < 0 || rawfile->len % 4 != 0)
    {
        Com_sprintf(errorText, errorTextSize, "BinkOpen: %s", "the raw file is not whole words");
        return false;
    }
    auto* data = reinterpret_cast<uint8_t*>(const_cast<char*>(rawfile->buffer));
    uint32_t len = uint32_t(rawfile->len);
    // The asset is swapped in place, and the swap undoes its own condition: 'B', 'I', 'K', 'i'
    // becomes 'i', 'K', 'I', 'B', so a second open of the same raw file finds 'i' first and leaves
    // the data alone.
    if (len >= 4 && data[0] == 'B' && data[1] == 'I' && data[2] == 'K' && data[3] == 'i')
        for (uint32_t i = 0; i < len; i += 4)
        {
            uint8_t b0 = data[i], b1 = data[i + 1];
            data[i] = data[i + 3];
            data[i + 1] = data[i + 2];
            data[i + 2] = b1;
            data[i + 3] = b0;
        }
    // The length is held against the header size before bytes 4 to 7 are read. They form a size
    // with the highest byte first: 00 01 00 00 is 65536, which is refused for a raw file of 65532
    // bytes.
    if (len < MOVIE_HEADER_SIZE || (uint32_t(data[4]) << 24 | uint32_t(data[5]) << 16 |
                                    uint32_t(data[6]) << 8 | uint32_t(data[7])) > len)
    {
        Com_sprintf(errorText, errorTextSize, "BinkOpen: %s", "the movie runs past the end of its raw file");
        return false;
    }
    return true;
}

namespace
{
bool R_Cinematic_BinkOpenPath(const char* path, unsigned int flags, char* errorText, int errorTextSize)
{
    // Unless the movie is synchronous, the open is announced to the host first, so that
    // R_Cinematic_UpdateFrame can return and the game keeps drawing while this thread is busy with
    // the disc.
    bool handOver = !(flags & CINEMATIC_FLAG_SYNC);
    if (handOver)
        HandOver(CINEMATIC_THREAD_STATE_TO_HOST_ENTERING_BINK);
    if (flags & CINEMATIC_FLAG_MEMORY)
    {
        RawFile* rawfile =
            DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, path, false, CINEMATIC_RAWFILE_WAIT_MSEC).rawfile;
        if (!rawfile)
        {
            Com_sprintf(errorText, errorTextSize, "Couldn't find rawfile '%s' in db", path);
            return false;
        }
        if (R_Cinematic_PrepareRawFile(rawfile, errorText, errorTextSize))
        {
            cinematicGlob.bink = BinkOpen(rawfile->buffer, BINK_OPEN_FLAGS_MEMORY);
            if (!cinematicGlob.bink)
            {
                R_Cinematic_HunkReset(&cinematicGlob.residentHunk);
                Com_sprintf(errorText, errorTextSize, "BinkOpen: %s", BinkGetError());
            }
        }
        else
            R_Cinematic_HunkReset(&cinematicGlob.residentHunk);
    }
    else
    {
        // The read buffer gets what the library hunk has left after the library's working memory.
        // It has to be measured and set before BinkOpen, whose allocations come out of the same
        // hunk. A hunk too small gives 0, which ReadBufferFill counts as full.
        uint32_t free = HunkFree(cinematicGlob.binkHunk);
        cinematicGlob.binkIOSize = free > CINEMATIC_BINK_WORK_SIZE ? free - CINEMATIC_BINK_WORK_SIZE : 0;
        BinkSetIOSize(cinematicGlob.binkIOSize);
        cinematicGlob.bink = BinkOpen(path, BINK_OPEN_FLAGS_FILE);
        if (!cinematicGlob.bink)
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "BinkOpen failed on %s because: %s\n", path, BinkGetError());
            Com_sprintf(errorText, errorTextSize, "BinkOpen: %s", BinkGetError());
        }
        else
        {
            HBINK bink = cinematicGlob.bink;
            cinematicGlob.hasFileIO = false;
            // The movie is held paused until the asset loader has been told to stand aside and the
            // disc belongs to the movie.
            BinkPause(bink, 1);
            TakeDisc();
            cinematicGlob.hasFileIO = true;
            BinkPause(bink, 0);
            // A read that failed never makes the frame ready: the advance restarts the movie then. The
            // sleep is a whole millisecond: a thread that only yields keeps the processor from idling,
            // and the disc's completion interrupt runs only while it idles.
            while (BinkWait(bink) && !bink->ReadError)
                Sys_Sleep(1);
        }
    }
    // By now the handle is stored or known to be null. The host leaves the GO_BINK state only on
    // this signal, and MovieOpenOrOpening depends on that to notice an open whose handle is not
    // yet visible.
    if (handOver)
        HandOver(CINEMATIC_THREAD_STATE_TO_HOST_EXITED_BINK);
    return cinematicGlob.bink != nullptr;
}

bool R_Cinematic_BinkOpen(const char* name, unsigned int flags, char* errorText, int errorTextSize)
{
    char path[256];
    Com_sprintf(path, sizeof(path), (flags & CINEMATIC_FLAG_BIK_FOLDER) ? "bik/%s.%s" : "video/%s.%s", name,
                "bik");
    if ((flags & CINEMATIC_FLAG_MEMORY) && !(flags & CINEMATIC_FLAG_BIK_FOLDER))
    {
        // A resident movie has no source of data yet.
        errorText[0] = '\0';
        return false;
    }
    return R_Cinematic_BinkOpenPath(path, flags, errorText, errorTextSize);
}

void R_Cinematic_CloseBink()
{
    // The disc goes back first, because that call still needs the open handle.
    if (cinematicGlob.hasFileIO)
    {
        GiveDiscBack();
        cinematicGlob.hasFileIO = false;
    }
    BinkClose(cinematicGlob.bink);
    cinematicGlob.bink = nullptr;
    // R_Cinematic_Bink_Free does nothing, so this reset is what reclaims the library's memory. It
    // must follow BinkClose, which may still use that memory.
    R_Cinematic_HunkReset(&cinematicGlob.binkHunk);
}

// The open and the movie's frame textures. Textures that do not fit the texture hunk fail the open, so
// that no frame is decoded through the failed allocation's address.
bool R_Cinematic_OpenWithTextures(const char* name, unsigned int flags, char* errorText, int errorTextSize)
{
    if (!R_Cinematic_BinkOpen(name, flags, errorText, errorTextSize))
        return false;
    cinematicGlob.binkTextureSet = BINKTEXTURESET{};
    // The library first says what frame buffers it needs, then R_Cinematic_InitBinkTextures finds
    // memory for them, and only then are they registered. Decoding before the registration would
    // have no valid place to write to.
    BinkGetFrameBuffersInfo(cinematicGlob.bink, &cinematicGlob.binkTextureSet.bink_buffers);
    if (!R_Cinematic_InitBinkTextures())
    {
        R_Cinematic_CloseBink();
        R_Cinematic_HunkReset(&cinematicGlob.textureSets[cinematicGlob.activeTextureSet].textureHunk);
        Com_sprintf(errorText, errorTextSize, "the movie's frames do not fit its texture memory");
        return false;
    }
    BinkRegisterFrameBuffers(cinematicGlob.bink, &cinematicGlob.binkTextureSet.bink_buffers);
    return true;
}

void R_Cinematic_StopPlayback_Now()
{
    SND_NotifyCinematicEnd();
    cinematicGlob.activeImageFrame = -1;
    R_Cinematic_CloseBink();
}

bool R_Cinematic_StartPlayback_Now(const char* name, unsigned int flags)
{
    s_movieTrack = uint32_t(WiiGetMovieTrack());
    // The hunks below are laid over this pool, so it must exist first. A pool still held from an
    // earlier movie is kept and used again.
    R_Cinematic_AllocateMemory();
    SND_NotifyCinematicStart(cinematicGlob.playbackVolume);
    if (flags & CINEMATIC_FLAG_HIGH_PRIORITY)
    {
        if (!cinematicGlob.atHighPriority)
            SetHighPriority();
    }
    else if (cinematicGlob.atHighPriority)
        SetLowPriority();

    // During an open in the background the host returns and calls BindFrame while this thread is
    // still at work. With -1 it binds black instead of images whose memory is being carved anew.
    cinematicGlob.activeImageFrame = -1;
    cinematicGlob.activeTextureSet ^= 1;
    // On the first start, or after the hunks were closed, the master hunk is laid over the pool.
    // Otherwise all hunks are rewound, which drops whatever the last movie had allocated, its
    // sound memory included.
    if (!HunksOpen())
        HunkOpen(&cinematicGlob.masterHunk, cinematicGlob.memPool, CINEMATIC_POOL_SIZE);
    else
    {
        R_Cinematic_HunkReset(&cinematicGlob.textureSets[0].textureHunk);
        R_Cinematic_HunkReset(&cinematicGlob.textureSets[1].textureHunk);
        R_Cinematic_HunkReset(&cinematicGlob.binkHunk);
        R_Cinematic_HunkReset(&cinematicGlob.residentHunk);
        R_Cinematic_HunkReset(&cinematicGlob.audioHunk);
        R_Cinematic_HunkReset(&cinematicGlob.masterHunk);
    }
    CarveHunks(cinematicGlob.activeTextureSet, flags);

    // The allocator, the sound system and the track have to be set before the open, which is when
    // the library makes use of them.
    BinkSetMemory(R_Cinematic_Bink_Alloc, R_Cinematic_Bink_Free);
    BinkSetSoundSystem(BinkOpenAX, reinterpret_cast<uintptr_t>(&s_aramCallbacks));
    BinkSetSoundTrack(1, &s_movieTrack);
    cinematicGlob.timeInMsec = 0;

    char errorText[128];
    if (!R_Cinematic_OpenWithTextures(name, flags, errorText, sizeof(errorText)))
    {
        Com_Printf(CON_CHANNEL_GFX, "R_Cinematic_BinkOpen '%s' failed: %s; trying default.\n", name,
                   errorText);
        R_Cinematic_HunkReset(&cinematicGlob.binkHunk);
        // The default movie is opened with the flags of the request. When it succeeds the caller
        // still records the requested name, so queries report that one and not the default's.
        if (!R_Cinematic_OpenWithTextures(CINEMATIC_DEFAULT_FILENAME, flags, errorText, sizeof(errorText)))
        {
            Com_Printf(CON_CHANNEL_GFX, "R_Cinematic_BinkOpen '%s' failed: %s; not playing movie.\n", name,
                       errorText);
            R_Cinematic_HunkReset(&cinematicGlob.binkHunk);
            // Nothing will play, so the movie counts as finished at once; code that waits for
            // R_Cinematic_IsFinished would otherwise never go on.
            cinematicGlob.cinematicFinished = true;
            BindBlack();
            return false;
        }
    }
    cinematicGlob.currentPaused = CINEMATIC_NOT_PAUSED;
    return true;
}

// Going on to the next frame; true when a read error scheduled the movie's restart.
bool R_Cinematic_DoBinkNextFrame()
{
    BinkNextFrame(cinematicGlob.bink);
    if (!cinematicGlob.bink->ReadError)
        return false;
    // The restart is only noted here. The next R_Cinematic_UpdateFrame turns it into an ordinary
    // start request, which closes this movie and opens it again from its beginning with the same
    // flags.
    cinematicGlob.restart = true;
    I_strncpyz(cinematicGlob.restartCinematicName, cinematicGlob.currentCinematicName,
               sizeof(cinematicGlob.restartCinematicName));
    cinematicGlob.restartCinematicPlaybackFlags = cinematicGlob.playbackFlags;
    return true;
}

// False once a movie that does not loop is at its last frame.
bool R_Cinematic_Advance()
{
    HBINK bink = cinematicGlob.bink;
    unsigned int flags = cinematicGlob.playbackFlags;
    BINKREALTIME rt;
    uint32_t fill = ReadBufferFill(&rt);
    CinematicEnum paused = cinematicGlob.targetPaused;
    // Below 2 percent the movie pauses rather than stutter. The underrun mark is cleared before
    // each update, so a fill of 1 pauses this update, and the next one resumes at 2 or more unless
    // a pause was asked for. Synchronous movies are exempt.
    if (fill < 2 && !(flags & (CINEMATIC_FLAG_SYNC | CINEMATIC_FLAG_NO_UNDERRUN_PAUSE)))
    {
        cinematicGlob.underrun = true;
        paused = CINEMATIC_PAUSED;
    }
    if (paused != cinematicGlob.currentPaused)
    {
        BinkPause(bink, paused == CINEMATIC_PAUSED);
        cinematicGlob.currentPaused = paused;
    }
    bool loops = (flags & CINEMATIC_FLAG_LOOP) != 0;
    if (!BinkWait(bink) && !cinematicGlob.underrun)
    {
        int32_t decoded = BinkDoFrame(bink);
        // A late movie catches up here. Frames are still decoded one by one, since a Bink frame
        // builds on those before it. A read error leaves with true because the movie is to
        // restart, not to end.
        while (BinkShouldSkip(bink))
        {
            if (R_Cinematic_DoBinkNextFrame())
                return true;
            decoded = BinkDoFrame(bink);
        }
        // Only a decode that returned 0 changes the image on show; after any other result the
        // previous frame stays up. The buffer index is read before the movie moves on to its next
        // frame.
        if (decoded == 0)
        {
            cinematicGlob.activeImageFrame = int(cinematicGlob.binkTextureSet.bink_buffers.FrameNum);
            cinematicGlob.activeImageFrameTextureSet = cinematicGlob.activeTextureSet;
        }
        // A movie that does not loop is not moved past its last frame, where it would begin again.
        // At frame 300 of 300 it stays put, and the test below reports the end in the same update.
        if (loops || bink->FrameNum != bink->Frames)
            if (R_Cinematic_DoBinkNextFrame())
                return true;
    }
    if (!loops && bink->FrameNum == bink->Frames)
    {
        if (cinematicGlob.hasFileIO)
            GiveDiscBack();
        return false;
    }
    // Frame 150 at a rate of 30000 / 1001 gives 150 * 1000 * 1001 / 30000 = 5005 ms. A frame
    // number with its top bit set, such as one wrapped below zero, counts as time 0, and a rate of
    // 0 is replaced by 1 to avoid dividing by it.
    cinematicGlob.timeInMsec =
        rt.FrameNum >= 0x80000000u
            ? 0
            : uint32_t(uint64_t(rt.FrameNum) * 1000 * rt.FrameRateDiv / (rt.FrameRate ? rt.FrameRate : 1));
    if (cinematicGlob.hasFileIO && fill > 95)
    {
        GiveDiscBack();
        cinematicGlob.hasFileIO = false;
    }
    else if (!cinematicGlob.hasFileIO && fill < 25)
    {
        // A memory movie always reports a fill of 100, so it never gets here and never holds up
        // the asset loader.
        TakeDisc();
        cinematicGlob.hasFileIO = true;
    }
    return true;
}

void R_Cinematic_UpdateFrame_Core(bool changed, const char* name, unsigned int flags)
{
    if (changed)
    {
        // The old movie is closed before the new one starts, because the start rewinds the hunks
        // that the old one still lives in. A stop request comes through here too, as a change with
        // an empty name.
        if (cinematicGlob.bink)
            R_Cinematic_StopPlayback_Now();
        if (name[0] && R_Cinematic_StartPlayback_Now(name, flags))
            I_strncpyz(cinematicGlob.currentCinematicName, name, sizeof(cinematicGlob.currentCinematicName));
        else
            cinematicGlob.currentCinematicName[0] = '\0';
    }
    if (!cinematicGlob.bink)
    {
        // The equality makes this happen once, on the fifth update in a row without a movie. A
        // movie started sooner finds the hunks still open and merely rewinds them.
        if (++cinematicGlob.framesStopped == CINEMATIC_FRAMES_BEFORE_HUNK_CLOSE && HunksOpen())
            CloseHunks();
        return;
    }
    cinematicGlob.framesStopped = 0;
    if (!R_Cinematic_Advance())
    {
        // The movie is not closed at its end: its last frame stays bound until a stop or another
        // start is requested.
        if (cinematicGlob.atHighPriority)
            SetLowPriority();
        cinematicGlob.cinematicFinished = true;
        SND_NotifyCinematicEnd();
    }
}

void R_Cinematic_UpdateFrame_Core2()
{
    char name[256];
    unsigned int flags = 0;
    bool changed;
    {
        // The request is copied and its mark cleared under one lock. A request that arrives during
        // the long open that may follow sets the mark again and is taken by the next update, so it
        // is not lost. The name is filled in only when there was a change.
        CriticalSectionLock lock(CRITSECT_CINEMATIC_TARGET_CHANGE_COMMAND);
        changed = cinematicGlob.targetCinematicChanged;
        if (changed)
        {
            I_strncpyz(name, cinematicGlob.targetCinematicName, sizeof(name));
            flags = cinematicGlob.playbackFlags;
            cinematicGlob.targetCinematicChanged = false;
        }
    }
    cinematicGlob.underrun = false;
    R_Cinematic_UpdateFrame_Core(changed, changed ? name : "", flags);
}

// True once the thread is between updates; false when it is inside an open the renderer need not wait for.
bool R_Cinematic_ThreadFinish(bool midBinkIsOkay)
{
    for (;;)
    {
        // For an open in the background, the host answers ENTERING with GO_BINK, its next wait
        // times out after a millisecond, and it returns false. Later frames do the same until
        // EXITED arrives; that is answered with GO, and the wait goes on to the end of the update.
        if (Sys_WaitForCinematicsThreadOutstandingRequestEventTimeout(CINEMATIC_HOST_WAIT_MSEC))
        {
            switch (g_cinematicThreadState.load())
            {
            case CINEMATIC_THREAD_STATE_TO_HOST_ENTERING_BINK:
                g_cinematicThreadState.store(CINEMATIC_THREAD_STATE_FROM_HOST_GO_BINK);
                Sys_ResetCinematicsThreadOutstandingRequestEvent();
                Sys_SetCinematicsHostOutstandingRequestEvent();
                break;
            case CINEMATIC_THREAD_STATE_TO_HOST_EXITED_BINK:
                g_cinematicThreadState.store(CINEMATIC_THREAD_STATE_FROM_HOST_GO);
                Sys_ResetCinematicsThreadOutstandingRequestEvent();
                Sys_SetCinematicsHostOutstandingRequestEvent();
                break;
            default:
                // The thread's event stays set, so asking again before the next go returns true at
                // once.
                return true;
            }
        }
        else if (midBinkIsOkay && g_cinematicThreadState.load() == CINEMATIC_THREAD_STATE_FROM_HOST_GO_BINK)
            return false;
    }
}

void R_Cinematic_StartPlayback_Internal(const char* name, unsigned int playbackFlags, float volume)
{
    // This lock guards the target fields against the movie thread. It is separate from
    // CRITSECT_CINEMATIC because R_Cinematic_UpdateFrame holds that one while it waits for the
    // movie thread; if the thread needed it as well, both would wait forever.
    CriticalSectionLock lock(CRITSECT_CINEMATIC_TARGET_CHANGE_COMMAND);
    I_strncpyz(cinematicGlob.targetCinematicName, name, sizeof(cinematicGlob.targetCinematicName));
    cinematicGlob.targetCinematicChanged = true;
    cinematicGlob.cinematicFinished = false;
    cinematicGlob.targetPaused = CINEMATIC_NOT_PAUSED;
    cinematicGlob.playbackFlags = playbackFlags;
    cinematicGlob.playbackVolume = volume;
}
} // namespace

// ---- hunks -------------------------------------------------------------------------------------------

void R_Cinematic_HunkReset(CinematicHunk* hunk)
{
    hunk->atFront = hunk->base;
    hunk->atBack = hunk->end;
}

void* R_Cinematic_HunkAllocFront(CinematicHunk* hunk, uint32_t size)
{
    // Failure is an address of all one bits, not null. The front stays moved, so the hunk goes on
    // failing until it is reset: with front 100 and back 300, a request for 250 leaves the front
    // at 350, and even a request for 1 then fails.
    uintptr_t result = hunk->atFront;
    hunk->atFront += size;
    if (hunk->atFront > hunk->atBack)
        return reinterpret_cast<void*>(~uintptr_t(0));
    return reinterpret_cast<void*>(result);
}

void* R_Cinematic_HunkAllocFrontAligned(CinematicHunk* hunk, uint32_t size)
{
    // Rounds up to 32 bytes, so 0x1004 becomes 0x1020. The bytes skipped stay lost until the hunk
    // is reset.
    hunk->atFront = (hunk->atFront + 31) & ~uintptr_t(31);
    return R_Cinematic_HunkAllocFront(hunk, size);
}

void* R_Cinematic_HunkAllocBack(CinematicHunk* hunk, uint32_t size)
{
    // The back moves down first and is itself the block's address: from a back of 300, a request
    // for 50 returns 250.
    hunk->atBack -= size;
    if (hunk->atFront > hunk->atBack)
        return reinterpret_cast<void*>(~uintptr_t(0));
    return reinterpret_cast<void*>(hunk->atBack);
}

void* R_Cinematic_Bink_Alloc(uint32_t size)
{
    CinematicHunk* hunk = &cinematicGlob.binkHunk;
    hunk->atFront = (hunk->atFront + BINK_ALLOC_ALIGN - 1) & ~uintptr_t(BINK_ALLOC_ALIGN - 1);
    return R_Cinematic_HunkAllocFront(hunk, size);
}

// Hunks cannot free single blocks. The library's memory comes back as a whole when the library
// hunk is reset.
void R_Cinematic_Bink_Free(void*) {}

void* aramMalloc(uint32_t size)
{
    // Sound memory is reclaimed when the next movie starts or the hunks are closed, not when a
    // movie closes.
    return R_Cinematic_HunkAllocFront(&cinematicGlob.audioHunk, size);
}

void aramFree(void*) {}

// ---- requests and queries ------------------------------------------------------------------------------

void R_Cinematic_Init()
{
    cinematicGlob = CinematicGlob{};
    // 0 would be a valid frame index, so "no frame" has to be set explicitly after the blanking.
    cinematicGlob.activeImageFrame = -1;
    g_cinematicThreadState.store(CINEMATIC_THREAD_STATE_TO_HOST_BETWEEN_UPDATES);
    // The globals and the thread state must be in place before the thread exists, since it reads
    // both as soon as it runs. The blanking also drops the pool's address, so no pool may be held
    // at this point.
    Sys_SpawnCinematicsThread(R_Cinematic_Thread);
    SetHighPriority();
}

void R_Cinematic_StartPlayback(const char* name, unsigned int playbackFlags, float volume)
{
    CriticalSectionLock lock(CRITSECT_CINEMATIC);
    R_Cinematic_StartPlayback_Internal(name, playbackFlags, volume);
}

void R_Cinematic_SetNextPlayback(const char* name, unsigned int playbackFlags)
{
    CriticalSectionLock lock(CRITSECT_CINEMATIC);
    I_strncpyz(cinematicGlob.nextCinematicName, name, sizeof(cinematicGlob.nextCinematicName));
    cinematicGlob.nextCinematicPlaybackFlags = playbackFlags;
}

void R_Cinematic_UnsetNextPlayback()
{
    R_Cinematic_SetNextPlayback("", 0);
}

void R_Cinematic_StartNextPlayback()
{
    CriticalSectionLock lock(CRITSECT_CINEMATIC);
    // An empty name means that nothing is queued, and the call then leaves the current movie
    // alone. A queued movie takes over the present volume, since the queue keeps only a name and
    // flags.
    if (!cinematicGlob.nextCinematicName[0])
        return;
    R_Cinematic_StartPlayback_Internal(cinematicGlob.nextCinematicName,
                                       cinematicGlob.nextCinematicPlaybackFlags,
                                       cinematicGlob.playbackVolume);
    cinematicGlob.nextCinematicName[0] = '\0';
    cinematicGlob.nextCinematicPlaybackFlags = 0;
}

void R_Cinematic_StopPlayback()
{
    {
        CriticalSectionLock lock(CRITSECT_CINEMATIC);
        // The locks are taken in the same order as for a start, the outer one first, so two
        // callers cannot block each other. The movie itself is closed later, when an update lets
        // the movie thread act on the empty name.
        CriticalSectionLock targetLock(CRITSECT_CINEMATIC_TARGET_CHANGE_COMMAND);
        cinematicGlob.targetCinematicName[0] = '\0';
        cinematicGlob.targetCinematicChanged = true;
        cinematicGlob.cinematicFinished = false;
    }
    SetLowPriority();
}

void R_Cinematic_EnableSound(bool enable)
{
    if (R_Cinematic_IsStarted())
        BinkSetSoundOnOff(cinematicGlob.bink, enable);
}

bool R_Cinematic_IsStarted()
{
    // After a new request this still holds for the old movie until the movie thread closes it,
    // because the current name and the handle change only there.
    return !cinematicGlob.cinematicFinished && cinematicGlob.currentCinematicName[0] && cinematicGlob.bink;
}

bool R_Cinematic_IsFinished()
{
    return cinematicGlob.cinematicFinished;
}

bool R_Cinematic_IsPending()
{
    // The target name is not cleared when its movie opens or ends, so this stays true all through
    // playback, until a stop or an empty request.
    return cinematicGlob.targetCinematicName[0] != '\0';
}

bool R_Cinematic_IsNextReady()
{
    return cinematicGlob.nextCinematicName[0] != '\0';
}

bool R_Cinematic_IsUnderrun()
{
    return cinematicGlob.underrun;
}

const char* R_Cinematic_GetCurrentCinematicName()
{
    // This is the name last requested, which may not be open yet. The pointer leads into shared
    // state that the next request overwrites.
    return cinematicGlob.targetCinematicName;
}

bool R_Cinematic_GetFilenameAndTimeInMsec(char* name, int size, unsigned int* msec)
{
    if (!R_Cinematic_IsStarted())
        return false;
    I_strncpyz(name, cinematicGlob.currentCinematicName, size);
    *msec = cinematicGlob.timeInMsec;
    return true;
}

// ---- life cycle ----------------------------------------------------------------------------------------

void R_Cinematic_AllocateMemory()
{
    if (cinematicGlob.memPool)
        return;
    int start = Sys_Milliseconds();
    int waited = 0;
    // Another allocation phase may be open at this end of physical memory, perhaps on another
    // thread. After a second the wait gives up and the allocation is tried anyway.
    while (PMem_GetAllocName(PHYS_ALLOC_HIGH) && waited < CINEMATIC_ALLOC_WAIT_MAX_MSEC)
    {
        Sys_Sleep(5);
        waited = Sys_Milliseconds() - start;
    }
    if (waited > 100)
        Com_Printf(CON_CHANNEL_GFX, "R_Cinematic_AllocateMemory() wait for alloc: %dms\n", waited);
    PMem_BeginAlloc("Cinematics", PHYS_ALLOC_HIGH, TRACK_CINEMATICS);
    // The destructor ends the phase on every way out, even when the allocation raises an error
    // that unwinds through here.
    struct EndPhase
    {
        ~EndPhase() { PMem_EndAlloc("Cinematics", PHYS_ALLOC_HIGH); }
    } endPhase;
    cinematicGlob.memPool = PMem_AllocNamed(CINEMATIC_POOL_SIZE, 32, PHYS_MEM2, PHYS_ALLOC_HIGH,
                                            "cinematicGlob.memPool", TRACK_CINEMATICS);
}

namespace
{
// The thread may be inside an open whose handle it has not yet stored.
bool MovieOpenOrOpening()
{
    return cinematicGlob.bink || g_cinematicThreadState.load() == CINEMATIC_THREAD_STATE_FROM_HOST_GO_BINK;
}
} // namespace

void R_Cinematic_FreeMemory()
{
    if (!cinematicGlob.memPool)
        return;
    if (MovieOpenOrOpening())
    {
        R_Cinematic_StopPlayback();
        // The movie's read buffer and frames live in the pool: it goes only once the movie is closed.
        for (int tries = 0; MovieOpenOrOpening(); ++tries)
        {
            // This is no limit: the message is printed once and the loop goes on, because freeing
            // the pool under an open movie would pull its memory away.
            if (tries == CINEMATIC_FREE_TRIES)
                Com_Printf(CON_CHANNEL_GFX,
                           "R_Cinematic_FreeMemory: the movie is still open after %d updates\n",
                           CINEMATIC_FREE_TRIES);
            // The movie thread acts only when an update lets it, so the close has to be driven
            // from here.
            R_Cinematic_UpdateFrame();
            if (MovieOpenOrOpening())
                Sys_Sleep(5);
        }
    }
    PMem_Free("Cinematics", PHYS_ALLOC_HIGH);
    cinematicGlob.memPool = nullptr;
    // Without this the hunks would still point into the freed pool, and the next start would
    // rewind them instead of opening them on the new one.
    CloseHunks();
}

void R_Cinematic_UpdateFrame()
{
    // Frames before the display's creation have no movie thread to wait for.
    if (!HaveThread())
    {
        BindFrame();
        return;
    }
    CriticalSectionLock lock(CRITSECT_CINEMATIC);
    if (cinematicGlob.restart)
    {
        cinematicGlob.restart = false;
        R_Cinematic_StartPlayback_Internal(cinematicGlob.restartCinematicName,
                                           cinematicGlob.restartCinematicPlaybackFlags,
                                           cinematicGlob.playbackVolume);
    }
    bool midBinkIsOkay = !Sync();
    // The first wait makes sure the previous update is over. If the thread is still inside a
    // background open, no new go is given and the frame is drawn with what there is. The second
    // wait lets this update finish, so its frame can be bound below.
    if (R_Cinematic_ThreadFinish(midBinkIsOkay))
    {
        g_cinematicThreadState.store(CINEMATIC_THREAD_STATE_FROM_HOST_GO);
        Sys_ResetCinematicsThreadOutstandingRequestEvent();
        Sys_SetCinematicsHostOutstandingRequestEvent();
        R_Cinematic_ThreadFinish(midBinkIsOkay);
    }
    BindFrame();
}

void R_Cinematic_Thread(unsigned int)
{
    for (;;)
    {
        // The timed wait is there for the read buffer's check, which has work only while the movie reads
        // in the background; only this thread starts that reading, so without it the wait can block. A
        // timed wait polls, and an idle movie thread polling all level long slowed every frame.
        if (!cinematicGlob.hasFileIO)
            Sys_WaitForCinematicsHostOutstandingRequestEvent();
        else if (!Sys_WaitForCinematicsHostOutstandingRequestEventTimeout(CINEMATIC_THREAD_WAIT_MSEC))
        {
            R_Cinematic_CheckBinkIO();
            continue;
        }
        try
        {
            ComErrorSite site;
            R_Cinematic_UpdateFrame_Core2();
        }
        catch (const ComErrorUnwind&)
        {
        }
        // This is reached after a failed update too: an error unwinds only as far as the catch
        // above. Without the signal the host would go on waiting in R_Cinematic_ThreadFinish.
        g_cinematicThreadState.store(CINEMATIC_THREAD_STATE_TO_HOST_BETWEEN_UPDATES);
        Sys_ResetCinematicsHostOutstandingRequestEvent();
        Sys_SetCinematicsThreadOutstandingRequestEvent();
    }
}

#ifdef BRANDVELL_TEST_HOOKS
void R_Cinematic_ResetForTest()
{
    // The movie is closed directly on the calling thread, without the handshake, so the movie
    // thread must be idle. The close comes before the pool is freed because the movie's buffers
    // lie in it.
    if (cinematicGlob.bink)
        BinkClose(cinematicGlob.bink);
    if (cinematicGlob.memPool)
        PMem_Free("Cinematics", PHYS_ALLOC_HIGH);
    cinematicGlob = CinematicGlob{};
    cinematicGlob.activeImageFrame = -1;
    g_cinematicThreadState.store(CINEMATIC_THREAD_STATE_TO_HOST_BETWEEN_UPDATES);
}
#endif
