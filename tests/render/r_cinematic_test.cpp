// Movie playback on the movie library stand-in: the movie thread's hand-off, requests, the texture sets,
// the end of a movie, the hunks, restarts after a read error, underruns, the disc shared with the asset
// loader, raw-file movies and the queries.
#include "core/threads.h"
#include "database/database.h"
#include "host/dvd/dvd_control.h"
#include "host/movie/movie_control.h"
#include "host/os/os_control.h"
#include "render/r_cinematic.h"
#include "render/r_image.h"
#include "render_back/rb_inputs.h"
#include "sound/snd_local.h"
#include "support/fastfile_support.h"
#include "support/movie_playback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr unsigned int SYNC = CINEMATIC_FLAG_SYNC;
constexpr unsigned int LOOP = CINEMATIC_FLAG_LOOP;
constexpr unsigned int HIGH = CINEMATIC_FLAG_HIGH_PRIORITY;
constexpr unsigned int NO_PAUSE = CINEMATIC_FLAG_NO_UNDERRUN_PAUSE;
constexpr unsigned int FROM_ZONE = CINEMATIC_FLAG_MEMORY | CINEMATIC_FLAG_BIK_FOLDER;

// The library calls of the log that begin with one of the prefixes.
std::vector<std::string> Calls(std::initializer_list<const char*> prefixes)
{
    std::vector<std::string> calls;
    for (const std::string& line : MovieHostCallLog())
        for (const char* prefix : prefixes)
            if (line.rfind(prefix, 0) == 0)
                calls.push_back(line);
    return calls;
}

// Held disc reads stop the virtual clock (a read in flight keeps the drive busy), so the clock is the
// host's own while they are held.
void HoldDisc(bool hold)
{
    DVDHostHoldReads(hold);
    OSHostSetVirtualClock(!hold);
}

int CinematicThreadPriority()
{
    return OSGetThreadPriority(threadId[THREAD_CONTEXT_CINEMATIC]);
}

class CinematicTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        movies = std::make_unique<MoviePlayback>(Disc());
        movies->WriteMovie("default", MovieDescription{});
        MovieDescription m;
        m.frameRate = 60;
        m.frameCount = 4;
        movies->WriteMovie("m", m);
        movies->WriteMovie("other", m);
        // A read buffer always full, unless a test says otherwise.
        MovieHostSetReadBufferUsed(1 << 30);
        // The pool first, as the asset-load screen takes it.
        R_Cinematic_AllocateMemory();
    }
    void TearDown() override
    {
        HoldDisc(false);
        movies.reset();
        DatabaseTest::TearDown();
    }

    void LoadRawFile(const char* name, const std::string& bytes)
    {
        RawFile raw = {name, int(bytes.size()), bytes.c_str()};
        FFZone z;
        z.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
        FF_LoadZoneBytes(FF_WriteZone(z), "movies", 1);
    }

    std::unique_ptr<MoviePlayback> movies;
};

TEST_F(CinematicTest, TheThreadStepsThroughItsFiveHandOffStates)
{
    EXPECT_EQ(g_cinematicThreadState.load(), CINEMATIC_THREAD_STATE_TO_HOST_BETWEEN_UPDATES);
    HoldDisc(true);
    R_Cinematic_StartPlayback("m", NO_PAUSE, 1.0f);
    // The host's side by hand: one update, entering the open, inside it, back from it, between updates.
    const struct
    {
        CinematicThreadState go;
        bool releaseReads;
        bool answers;
        CinematicThreadState answer;
    } steps[] = {
        {CINEMATIC_THREAD_STATE_FROM_HOST_GO, false, true, CINEMATIC_THREAD_STATE_TO_HOST_ENTERING_BINK},
        {CINEMATIC_THREAD_STATE_FROM_HOST_GO_BINK, false, false, CINEMATIC_THREAD_STATE_FROM_HOST_GO_BINK},
        {CINEMATIC_THREAD_STATE_FROM_HOST_GO_BINK, true, true, CINEMATIC_THREAD_STATE_TO_HOST_EXITED_BINK},
        {CINEMATIC_THREAD_STATE_FROM_HOST_GO, false, true, CINEMATIC_THREAD_STATE_TO_HOST_BETWEEN_UPDATES},
    };
    for (const auto& s : steps)
    {
        if (s.releaseReads)
            HoldDisc(false);
        else
        {
            g_cinematicThreadState.store(s.go);
            Sys_ResetCinematicsThreadOutstandingRequestEvent();
            Sys_SetCinematicsHostOutstandingRequestEvent();
        }
        EXPECT_EQ(Sys_WaitForCinematicsThreadOutstandingRequestEventTimeout(s.answers ? 5000 : 50) != 0,
                  s.answers)
            << s.answer;
        EXPECT_EQ(g_cinematicThreadState.load(), s.answer);
    }
    EXPECT_TRUE(R_Cinematic_IsStarted());
}

TEST_F(CinematicTest, TheRendererWaitsThroughTheOpenOnlyForASynchronousMovie)
{
    const struct
    {
        unsigned int flags;
        bool startedAfterOneStep;
        CinematicThreadState state;
    } cases[] = {
        {SYNC | NO_PAUSE, true, CINEMATIC_THREAD_STATE_TO_HOST_BETWEEN_UPDATES},
        {NO_PAUSE, false, CINEMATIC_THREAD_STATE_FROM_HOST_GO_BINK},
    };
    for (const auto& c : cases)
    {
        R_Cinematic_StopPlayback();
        movies->Step();
        // Without the synchronous flag the disc's reads never arrive within the step, so a step that
        // waited for the open would not come back.
        HoldDisc(!(c.flags & SYNC));
        R_Cinematic_StartPlayback("m", c.flags, 1.0f);
        movies->Step();
        EXPECT_EQ(R_Cinematic_IsStarted(), c.startedAfterOneStep) << c.flags;
        EXPECT_EQ(g_cinematicThreadState.load(), c.state) << c.flags;
        // The renderer draws on with black meanwhile.
        if (!c.startedAfterOneStep)
        {
            EXPECT_EQ(gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_CINEMATIC_Y], rgi.blackImage);
        }
        HoldDisc(false);
        for (int i = 0; i < 10 && !R_Cinematic_IsStarted(); ++i)
            movies->Step();
        EXPECT_TRUE(R_Cinematic_IsStarted()) << c.flags;
        EXPECT_EQ(g_cinematicThreadState.load(), CINEMATIC_THREAD_STATE_TO_HOST_BETWEEN_UPDATES);
    }
}

TEST_F(CinematicTest, RequestsTakeEffectAtTheNextUpdate)
{
    // The same movie twice in a frame is one request: one open, with the file open's flag word.
    MovieHostClearCallLog();
    R_Cinematic_StartPlayback("m", SYNC | LOOP, 1.0f);
    R_Cinematic_StartPlayback("m", SYNC | LOOP, 1.0f);
    EXPECT_STREQ(R_Cinematic_GetCurrentCinematicName(), "m");
    EXPECT_TRUE(R_Cinematic_IsPending());
    movies->Step();
    EXPECT_EQ(Calls({"BinkOpen", "BinkClose"}), std::vector<std::string>{"BinkOpen video/m.bik 0x01104400"});
    int set = cinematicGlob.activeTextureSet;
    movies->Step(2);
    EXPECT_EQ(gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_CINEMATIC_Y],
              &cinematicGlob.textureSets[set].imageY[cinematicGlob.activeImageFrame]);

    // A new movie: the old one plays on until the update, which closes it and opens the new one in the
    // other texture set.
    MovieHostClearCallLog();
    R_Cinematic_StartPlayback("other", SYNC | LOOP, 1.0f);
    EXPECT_STREQ(cinematicGlob.currentCinematicName, "m");
    EXPECT_STREQ(R_Cinematic_GetCurrentCinematicName(), "other");
    movies->Step();
    EXPECT_EQ(Calls({"BinkOpen", "BinkClose"}),
              (std::vector<std::string>{"BinkClose", "BinkOpen video/other.bik 0x01104400"}));
    EXPECT_EQ(cinematicGlob.activeTextureSet, set ^ 1);
    movies->Step(2);
    EXPECT_EQ(gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_CINEMATIC_Y],
              &cinematicGlob.textureSets[set ^ 1].imageY[cinematicGlob.activeImageFrame]);
    EXPECT_EQ(gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_CINEMATIC_CRCB_DESWIZZLE],
              &cinematicGlob.textureSets[set ^ 1].imageCRcBdeswizzle);

    // The queued next movie starts on request, with the current volume.
    R_Cinematic_SetNextPlayback("m", SYNC);
    EXPECT_TRUE(R_Cinematic_IsNextReady());
    R_Cinematic_StartNextPlayback();
    EXPECT_FALSE(R_Cinematic_IsNextReady());
    EXPECT_STREQ(R_Cinematic_GetCurrentCinematicName(), "m");
    EXPECT_EQ(cinematicGlob.playbackFlags, SYNC);
}

TEST_F(CinematicTest, ALoopingMovieNeverEndsAndAnEndedOneLowersThePriorityOnceAndTellsTheSoundEachUpdate)
{
    g_snd.inCinematic = 0;
    for (unsigned int flags : {SYNC | HIGH | LOOP, SYNC | HIGH})
    {
        ASSERT_TRUE(movies->Play("m", flags)) << flags;
        EXPECT_EQ(g_snd.inCinematic, 1) << flags << ": a movie with sound plays";
        EXPECT_EQ(CinematicThreadPriority(), THREAD_PRIORITY_HIGH);
        int step = 0;
        for (; step < 30 && !R_Cinematic_IsFinished(); ++step)
        {
            // Until its end the movie's frames come in order, and it does not end before its last.
            EXPECT_FALSE(R_Cinematic_IsFinished());
            movies->Step();
        }
        if (flags & LOOP)
        {
            EXPECT_FALSE(R_Cinematic_IsFinished());
            EXPECT_EQ(g_snd.inCinematic, 1);
            EXPECT_EQ(CinematicThreadPriority(), THREAD_PRIORITY_HIGH);
            continue;
        }
        ASSERT_TRUE(R_Cinematic_IsFinished());
        EXPECT_EQ(cinematicGlob.bink->FrameNum, cinematicGlob.bink->Frames);
        EXPECT_FALSE(R_Cinematic_IsStarted());
        EXPECT_EQ(CinematicThreadPriority(), THREAD_PRIORITY_CINEMATIC_LOW);
        EXPECT_EQ(g_snd.inCinematic, 0) << "the sound heard of the end";
        // Raised again from outside, it stays raised: the end lowers it once. The sound is told of the end
        // again at every update while the finished movie stays open, and takes it once.
        Sys_SetCinematicsThreadHighPriority();
        const int ended = g_snd.cinematicTimestamp;
        for (int i = 0; i < 3; ++i)
        {
            g_snd.cinematicUpdate = 0;
            movies->Step();
            EXPECT_EQ(g_snd.cinematicUpdate, 0);
            EXPECT_EQ(g_snd.cinematicTimestamp, ended);
        }
        EXPECT_EQ(CinematicThreadPriority(), THREAD_PRIORITY_HIGH);
    }
}

TEST_F(CinematicTest, TheHunksCloseAfterFiveUpdatesWithoutAMovieAndThePoolStays)
{
    ASSERT_TRUE(movies->Play("m", SYNC | LOOP));
    void* pool = cinematicGlob.memPool;
    R_Cinematic_StopPlayback();
    for (int updates = 1; updates <= 6; ++updates)
    {
        movies->Step();
        EXPECT_EQ(cinematicGlob.masterHunk.base != 0, updates < 5) << updates;
        EXPECT_EQ(cinematicGlob.memPool, pool);
    }
    // The next movie opens them again in the same pool.
    ASSERT_TRUE(movies->Play("m", SYNC | LOOP));
    EXPECT_EQ(cinematicGlob.masterHunk.base, reinterpret_cast<uintptr_t>(pool));
}

TEST_F(CinematicTest, AReadErrorRestartsTheMovieAtTheNextHostStep)
{
    ASSERT_TRUE(movies->Play("m", SYNC | LOOP));
    MovieHostReadErrorAtFrame(3);
    for (int i = 0; i < 10 && !cinematicGlob.restart; ++i)
        movies->Step();
    ASSERT_TRUE(cinematicGlob.restart);
    EXPECT_STREQ(cinematicGlob.restartCinematicName, "m");
    EXPECT_EQ(cinematicGlob.restartCinematicPlaybackFlags, SYNC | LOOP);
    MovieHostReadErrorAtFrame(0);
    MovieHostClearCallLog();
    movies->Step();
    EXPECT_EQ(Calls({"BinkOpen", "BinkClose"}),
              (std::vector<std::string>{"BinkClose", "BinkOpen video/m.bik 0x01104400"}));
    EXPECT_FALSE(cinematicGlob.restart);
    EXPECT_TRUE(R_Cinematic_IsStarted());
}

TEST_F(CinematicTest, ANearlyEmptyReadBufferPausesTheMovieUnlessItIsSynchronousOrNeverPauses)
{
    const struct
    {
        unsigned int flags;
        bool underrun;
    } cases[] = {{LOOP, true}, {LOOP | SYNC, false}, {LOOP | NO_PAUSE, false}};
    for (const auto& c : cases)
    {
        MovieHostSetReadBufferUsed(1 << 30);
        ASSERT_TRUE(movies->Play("m", c.flags)) << c.flags;
        movies->Step();
        // 1 % of the read size.
        MovieHostSetReadBufferUsed(cinematicGlob.binkIOSize / 100);
        MovieHostClearCallLog();
        movies->Step();
        EXPECT_EQ(R_Cinematic_IsUnderrun(), c.underrun) << c.flags;
        EXPECT_EQ(Calls({"BinkPause"}),
                  c.underrun ? std::vector<std::string>{"BinkPause 1"} : std::vector<std::string>{})
            << c.flags;
        // A full buffer goes on.
        MovieHostSetReadBufferUsed(1 << 30);
        MovieHostClearCallLog();
        movies->Step();
        EXPECT_FALSE(R_Cinematic_IsUnderrun());
        if (c.underrun)
        {
            EXPECT_EQ(Calls({"BinkPause"}), std::vector<std::string>{"BinkPause 0"});
        }
        R_Cinematic_StopPlayback();
        movies->Step();
    }
}

TEST_F(CinematicTest, TheDiscGoesBackToTheLoaderAboveNinetyFivePercentAndIsTakenBelowTwentyFive)
{
    ASSERT_TRUE(movies->Play("m", SYNC | LOOP));
    uint32_t io = cinematicGlob.binkIOSize;
    ASSERT_GT(io, 100u);
    const struct
    {
        uint32_t percent;
        bool discTaken;
    } steps[] = {{24, true},  {50, true},  {95, true}, {96, false},
                 {50, false}, {25, false}, {24, true}, {90, true}};
    for (const auto& s : steps)
    {
        MovieHostSetReadBufferUsed((uint64_t(io) * s.percent + 99) / 100);
        movies->Step();
        EXPECT_EQ(Sys_HaveSuspendedDatabaseThread(THREAD_OWNER_CINEMATICS), s.discTaken) << s.percent;
        EXPECT_EQ(cinematicGlob.hasFileIO, s.discTaken) << s.percent;
    }
}

TEST_F(CinematicTest, RawFileMoviesAreSwappedOnceAndRefusedWhenNotWholeWordsOrShorterThanTheirHeader)
{
    // A raw file of whole words: the movie padded.
    std::vector<uint8_t> built = MovieBuild(MovieDescription{});
    built.resize((built.size() + 3) & ~size_t(3));
    LoadRawFile("bik/mem.bik", std::string(built.begin(), built.end()));
    std::string swappable = "BIKi";
    for (int i = 0; i < 15; ++i)
        swappable += std::string{char('a' + i), char('A' + i), char('0' + i % 10), '!'};
    LoadRawFile("bik/swapped.bik", swappable);
    LoadRawFile("bik/odd.bik", swappable + "x");
    // The header names the whole movie; the raw file holds all but its last word.
    LoadRawFile("bik/short.bik", std::string(built.begin(), built.end() - 4));

    // A movie of ours plays from memory.
    MovieHostClearCallLog();
    ASSERT_TRUE(movies->Play("mem", SYNC | LOOP | FROM_ZONE));
    EXPECT_EQ(Calls({"BinkOpen"}), std::vector<std::string>{"BinkOpen (memory) 0x04104400"});

    // Words swapped in place at the first open; the second finds them done.
    std::string once = swappable;
    for (size_t i = 0; i < once.size(); i += 4)
        std::swap(once[i], once[i + 3]), std::swap(once[i + 1], once[i + 2]);
    const RawFile* raw = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "bik/swapped.bik", false, 0).rawfile;
    ASSERT_NE(raw, nullptr);
    for (int open = 0; open < 2; ++open)
    {
        R_Cinematic_StartPlayback("swapped", SYNC | FROM_ZONE, 1.0f);
        movies->Step();
        EXPECT_EQ(std::string(raw->buffer, size_t(raw->len)), once) << open;
        EXPECT_TRUE(R_Cinematic_IsFinished());
    }

    const struct
    {
        const char* name;
        const char* reason;
    } refused[] = {
        {"odd", "BinkOpen: the raw file is not whole words"},
        {"short", "BinkOpen: the movie runs past the end of its raw file"},
        {"absent", "Couldn't find rawfile 'bik/absent.bik' in db"},
    };
    for (const auto& r : refused)
    {
        MovieHostClearCallLog();
        R_Cinematic_StartPlayback(r.name, SYNC | FROM_ZONE, 1.0f);
        movies->Step();
        EXPECT_TRUE(R_Cinematic_IsFinished()) << r.name;
        EXPECT_FALSE(R_Cinematic_IsStarted()) << r.name;
        EXPECT_TRUE(Calls({"BinkOpen"}).empty()) << r.name;
        EXPECT_TRUE(ConsoleHistoryHolds(std::string("R_Cinematic_BinkOpen '") + r.name +
                                        "' failed: " + r.reason + "; trying default."))
            << r.name;
    }
    const RawFile* odd = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "bik/odd.bik", false, 0).rawfile;
    EXPECT_EQ(std::string(odd->buffer, 4), "BIKi");
}

TEST_F(CinematicTest, AMissingMovieFallsBackToDefault)
{
    MovieHostClearCallLog();
    ASSERT_TRUE(movies->Play("absent", SYNC | LOOP));
    EXPECT_EQ(Calls({"BinkOpen"}), (std::vector<std::string>{"BinkOpen video/absent.bik 0x01104400",
                                                             "BinkOpen video/default.bik 0x01104400"}));
    EXPECT_TRUE(
        ConsoleHistoryHolds("R_Cinematic_BinkOpen 'absent' failed: BinkOpen: the movie's file is not on the "
                            "disc; trying default."));
    EXPECT_STREQ(cinematicGlob.currentCinematicName, "absent");

    // Neither opens: finished at once, black.
    MovieHostFailOpens(2, "scripted");
    R_Cinematic_StartPlayback("m", SYNC, 1.0f);
    movies->Step();
    EXPECT_TRUE(R_Cinematic_IsFinished());
    EXPECT_TRUE(
        ConsoleHistoryHolds("R_Cinematic_BinkOpen 'm' failed: BinkOpen: scripted; not playing movie."));
    EXPECT_EQ(gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_CINEMATIC_Y], rgi.blackImage);
    EXPECT_EQ(gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_CINEMATIC_CR], rgi.grayImage);
}

TEST_F(CinematicTest, FrameTexturesTheirHunkCannotHoldFailTheOpenWhichTriesDefault)
{
    // 2.5 bytes a sample for each of two frames: this movie needs more than the texture hunk holds.
    MovieDescription big;
    big.width = 640;
    big.height = 480;
    big.frameCount = 1;
    movies->WriteMovie("big", big);
    MovieHostClearCallLog();
    ASSERT_TRUE(movies->Play("big", SYNC | LOOP));
    EXPECT_EQ(Calls({"BinkOpen", "BinkClose"}),
              (std::vector<std::string>{"BinkOpen video/big.bik 0x01104400", "BinkClose",
                                        "BinkOpen video/default.bik 0x01104400"}));
    EXPECT_TRUE(ConsoleHistoryHolds("R_Cinematic_BinkOpen 'big' failed: the movie's frames do not fit its "
                                    "texture memory; trying default."));
    // Every plane the library decodes into lies inside the texture hunk.
    const CinematicHunk& hunk = cinematicGlob.textureSets[cinematicGlob.activeTextureSet].textureHunk;
    for (const BINKFRAMEPLANESET& set : cinematicGlob.binkTextureSet.bink_buffers.Frames)
        for (const BINKPLANE* plane : {&set.YPlane, &set.cRPlane, &set.cBPlane, &set.APlane})
        {
            auto at = reinterpret_cast<uintptr_t>(plane->Buffer);
            EXPECT_GE(at, hunk.base);
            EXPECT_LT(at, hunk.atFront);
        }
}

TEST_F(CinematicTest, AReadSizeOfZeroCountsAsAFullBufferAndAnExhaustedHunkStaysSo)
{
    ASSERT_TRUE(movies->Play("m", LOOP));
    // What a library hunk with no room for a read buffer leaves; the fill does not divide by it.
    cinematicGlob.binkIOSize = 0;
    MovieHostSetReadBufferUsed(10);
    movies->Step();
    EXPECT_FALSE(R_Cinematic_IsUnderrun());
    EXPECT_FALSE(cinematicGlob.hasFileIO);

    CinematicHunk hunk{};
    hunk.base = reinterpret_cast<uintptr_t>(cinematicGlob.memPool);
    hunk.end = hunk.base + 64;
    R_Cinematic_HunkReset(&hunk);
    EXPECT_EQ(R_Cinematic_HunkAllocFront(&hunk, 40), cinematicGlob.memPool);
    EXPECT_EQ(R_Cinematic_HunkAllocBack(&hunk, 24), static_cast<uint8_t*>(cinematicGlob.memPool) + 40);
    const void* failed = reinterpret_cast<void*>(~uintptr_t(0));
    EXPECT_EQ(R_Cinematic_HunkAllocFront(&hunk, 1), failed);
    EXPECT_EQ(R_Cinematic_HunkAllocFront(&hunk, 0), failed);
    EXPECT_EQ(R_Cinematic_HunkAllocBack(&hunk, 0), failed);
}

TEST_F(CinematicTest, TheQueriesAnswerOnlyForAMovieThatPlays)
{
    char name[8];
    unsigned int msec = 77;
    EXPECT_FALSE(R_Cinematic_GetFilenameAndTimeInMsec(name, sizeof(name), &msec));
    // Sound switching without a movie does nothing.
    MovieHostClearCallLog();
    R_Cinematic_EnableSound(false);
    EXPECT_TRUE(Calls({"BinkSetSoundOnOff"}).empty());

    R_Cinematic_StartPlayback("m", SYNC, 1.0f);
    EXPECT_STREQ(R_Cinematic_GetCurrentCinematicName(), "m");
    EXPECT_FALSE(R_Cinematic_GetFilenameAndTimeInMsec(name, sizeof(name), &msec));
    movies->Step(2);
    ASSERT_TRUE(R_Cinematic_IsStarted());
    char shortName[2];
    ASSERT_TRUE(R_Cinematic_GetFilenameAndTimeInMsec(shortName, sizeof(shortName), &msec));
    EXPECT_STREQ(shortName, "m");
    EXPECT_EQ(msec, cinematicGlob.timeInMsec);
    EXPECT_GT(msec, 0u);
    R_Cinematic_EnableSound(false);
    EXPECT_EQ(Calls({"BinkSetSoundOnOff"}), std::vector<std::string>{"BinkSetSoundOnOff 0"});

    for (int i = 0; i < 10 && !R_Cinematic_IsFinished(); ++i)
        movies->Step();
    ASSERT_TRUE(R_Cinematic_IsFinished());
    EXPECT_FALSE(R_Cinematic_GetFilenameAndTimeInMsec(name, sizeof(name), &msec));
}

TEST_F(CinematicTest, FreeingTheMemoryWaitsUntilTheMovieIsClosed)
{
    // The movie thread is held inside the open by the disc while the memory is freed; the disc lets it on
    // only once the hundred tries are over.
    HoldDisc(true);
    R_Cinematic_StartPlayback("m", NO_PAUSE, 1.0f);
    movies->Step();
    ASSERT_EQ(g_cinematicThreadState.load(), CINEMATIC_THREAD_STATE_FROM_HOST_GO_BINK);
    static OSThread disc;
    ASSERT_TRUE(OSCreateThread(
        &disc,
        [](void*) -> void*
        {
            while (!ConsoleHistoryHolds("R_Cinematic_FreeMemory: the movie is still open after 100 updates"))
                OSSleepTicks(OSMillisecondsToTicks(1));
            DVDHostHoldReads(false);
            return nullptr;
        },
        nullptr, nullptr, 0, 16, 0));
    OSResumeThread(&disc);
    R_Cinematic_FreeMemory();
    EXPECT_EQ(cinematicGlob.bink, nullptr);
    EXPECT_EQ(cinematicGlob.memPool, nullptr);
    EXPECT_EQ(cinematicGlob.masterHunk.base, 0u);
    EXPECT_TRUE(ConsoleHistoryHolds("R_Cinematic_FreeMemory: the movie is still open after 100 updates"));
    EXPECT_EQ(Calls({"BinkClose"}), std::vector<std::string>{"BinkClose"});
}
} // namespace
