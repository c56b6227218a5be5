// The yard level played with its client from the sample disc's scripted controller, checked from the
// client's side: the client's prediction of every command the server has carried out against the
// server's own result, and the heap left alone by the client game's frame. (Two plays of the same input
// are compared by tests/yard_replay_check.sh, in two processes of the program.)
#include "../server/server_fixture.h"
#include "cl_yard_fixture.h"

#include "bgame/bg_public.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "client/cl_run_summary.h"
#include "client/cl_scrn.h"
#include "client/client.h"
#include "core/common.h"
#include "core/hunk.h"
#include "core/threads.h"
#include "game/g_local.h"
#include "host/ax/ax_control.h"
#include "host/gx/gx_control.h"
#include "host/kpad/kpad_control.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "host/vi/vi_control.h"
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "database/database.h"
#include "core/call_trace.h"
#include "core/com_dobj.h"
#include "render/r_backend_data.h"
#include "render/r_bsp_geom_stream.h"
#include "render/r_draw2d.h"
#include "render/r_drawsurf.h"
#include "render/r_dpvs.h"
#include "render/r_light_grid.h"
#include "render/r_simple_water.h"
#include "render/r_surfaces.h"
#include "render/r_world.h"
#include "render/r_xmodel_geom_stream.h"
#include "render/r_backend_data.h"
#include "render/r_model_skin.h"
#include "render/r_refdef.h"
#include "render/r_scene.h"
#include "render/r_image.h"
#include "render/r_streamalloc.h"
#include "render/r_xsurface.h"
#include "server/sv_local.h"
#include "support/heap_count.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The scripted controller runs to 23.9 s, the walk into the north room and out again at its end; the
// level's summary comes at 20 s.
constexpr int64_t PLAY_MS = 25000;
constexpr int MAX_FRAMES = 3000;

// The parts of a player state that the client predicts from the commands.
struct Moved
{
    int commandTime;
    float origin[3];
    float velocity[3];
    float viewangles[3];
    int pmFlags;
    int groundEntityNum;
    int weapon;
    int weaponState;
    float adsFraction;
    int weapFlags; // not compared: the game sets some of them before the move

    // What the move made of the command.
    bool SameMove(const Moved& o) const
    {
        return commandTime == o.commandTime && !std::memcmp(origin, o.origin, sizeof(origin)) &&
               !std::memcmp(velocity, o.velocity, sizeof(velocity)) &&
               !std::memcmp(viewangles, o.viewangles, sizeof(viewangles)) && pmFlags == o.pmFlags &&
               groundEntityNum == o.groundEntityNum && weapon == o.weapon && adsFraction == o.adsFraction;
    }
};

Moved MovedOf(const playerState_s& ps)
{
    Moved m = {};
    m.commandTime = ps.commandTime;
    std::memcpy(m.origin, ps.origin, sizeof(m.origin));
    std::memcpy(m.velocity, ps.velocity, sizeof(m.velocity));
    std::memcpy(m.viewangles, ps.viewangles, sizeof(m.viewangles));
    m.pmFlags = ps.pm_flags;
    m.groundEntityNum = ps.groundEntityNum;
    m.weapon = ps.weapon;
    m.weaponState = ps.weaponstate;
    m.adsFraction = ps.fWeaponPosFrac;
    m.weapFlags = ps.weapFlags;
    return m;
}

std::string Describe(const Moved& m)
{
    char text[512];
    std::snprintf(text, sizeof(text),
                  "command %d origin (%.3f %.3f %.3f) velocity (%.3f %.3f %.3f) angles (%.3f %.3f %.3f) "
                  "flags 0x%x ground %d weapon %d state %d ads %.3f",
                  m.commandTime, m.origin[0], m.origin[1], m.origin[2], m.velocity[0], m.velocity[1],
                  m.velocity[2], m.viewangles[0], m.viewangles[1], m.viewangles[2], m.pmFlags,
                  m.groundEntityNum, m.weapon, m.weaponState, static_cast<double>(m.adsFraction));
    return text;
}

bool OnAMover(const Moved& m)
{
    return m.groundEntityNum != ENTITYNUM_NONE && m.groundEntityNum != ENTITYNUM_WORLD;
}

// What the engine holds: the hunk's two ends, the zone's free pages, the server's entities in use, the
// client's entities in use and the live heap.
struct MemoryUse
{
    int hunkLow;
    int hunkHigh;
    int zonePagesFree;
    int entities;
    int clientEntities;
    size_t heap;
};

MemoryUse SampleMemory()
{
    MemoryUse use = {hunk_low.temp, hunk_high.temp, g_numPagesFree, 0, 0, 0};
    for (int i = 0; i < level.num_entities; ++i)
        use.entities += g_entities[i].r.inuse ? 1 : 0;
    for (int i = 0; i < CG_MAX_ENTITIES; ++i)
        use.clientEntities += cg_entitiesArray[0][i].nextValid ? 1 : 0;
#if defined(__SANITIZE_ADDRESS__)
    use.heap = __sanitizer_get_current_allocated_bytes();
#else
    use.heap = mallinfo2().uordblks;
#endif
    return use;
}

struct YardClientRun
{
    std::vector<uint8_t> save; // the save folders' files, the header's wall-clock time blanked
    // Commands the server carried out that the client had predicted: compared, and those whose
    // results differ, off the movers.
    int compared = 0;
    std::vector<std::string> misses;
    // Reloads the game began from the use button with nothing to use, as the server carried them out. Its
    // choice is made on the command before the one that begins the reload and reaches the client with a
    // snapshot: whether that snapshot comes before the client predicts the next command depends on the
    // frames' timing, so the command that began one may have been predicted without it.
    int gameBegunReloads = 0;
    int reloadsPredictedWithoutTheChoice = 0;
    clRunCounts_t counts = {};
    // Heap allocations inside the client game's frames, over how many frames.
    int allocations = 0;
    int countedFrames = 0;
    // With the marked stretches counted: the back end's frames, the flips, the sound updates and the audio
    // frames over the whole play, the level's load included, on whichever thread runs each.
    HeapScopeCounts scopes = {};
    std::string console;
    int frames = 0;
    MemoryUse sampled = {}; // at the frame asked for
    MemoryUse atEnd = {};   // after the last frame, before the play's own records are read
};

// Heap allocations are counted inside the client game's frame only, once the level is under way; and,
// when asked, inside the marked stretches of the renderer and sound from the level's start on, the play
// then run on the host's workers as the program runs it (the pipe read beside the module, the retrace and
// the audio frames at their times of the clock).
bool s_countAllocations;
bool s_countScopes;
bool s_hostWorkers;
int s_allocations;
int s_countedFrames;

bool CountedDrawActiveFrame(int localClientNum, int serverTime, int renderScreen)
{
    if (!s_countAllocations)
        return CG_DrawActiveFrame(localClientNum, serverTime, CL_GetDemoType(), CUBEMAPSHOT_NONE, 0,
                                  renderScreen) != 0;
    HeapCount_Start();
    const int drew =
        CG_DrawActiveFrame(localClientNum, serverTime, CL_GetDemoType(), CUBEMAPSHOT_NONE, 0, renderScreen);
    s_allocations += HeapCount_Stop();
    ++s_countedFrames;
    return drew != 0;
}

// What the renderer was given in one frame, checked against what the client game asked of it.
struct SceneCheck
{
    bool on = false;
    int views = 0;      // this frame's
    int checkedViews = 0;
    int objects = 0;    // scene objects and models, over the play
    int brushAdds = 0;
    int effectModels = 0; // the effects' models in the scenes, over the play
    std::vector<std::string> problems;
};
SceneCheck s_sceneCheck;

void Problem(const std::string& text)
{
    if (s_sceneCheck.problems.size() < 20)
        s_sceneCheck.problems.push_back(text);
}

// Every object the client game added this frame, in the order it added them, is one scene object or
// scene model, holding its animated object and its pose's origin, and found again by its entity number;
// the view record is the refdef's.
void CheckScene(const refdef_s* refdef, const GfxViewInfo* view)
{
    ++s_sceneCheck.views;
    ++s_sceneCheck.checkedViews;
    if (com_callTraceCount >= CALL_TRACE_MAX)
        Problem("the frame's call record is full");
    int dobj = 0, model = 0, brushes = 0;
    for (int i = 0; i < com_callTraceCount; ++i)
    {
        const std::string call = com_callTrace[i];
        brushes += call == "R_AddBrushModelToSceneFromAngles";
        if (call != "R_AddDObjToScene")
            continue;
        const int entnum = std::atoi(com_callTraceArgs[i]);
        // The view weapon is the client game's own object, added under no entity.
        const auto isEntitysObject = [entnum](const DObj_s* obj) {
            return entnum == ENTITYNUM_NONE ? obj != nullptr : obj == Com_GetClientDObj(entnum, 0);
        };
        if (dobj < scene->sceneDObjCount && scene->sceneDObj[dobj].entnum == entnum)
        {
            const GfxSceneEntity& e = scene->sceneDObj[dobj];
            if (!isEntitysObject(e.obj) || scene->dpvs.sceneDObjIndex[entnum] != dobj)
                Problem("scene object " + std::to_string(dobj) + " is not entity " + std::to_string(entnum));
            float origin[3];
            CG_GetPoseOrigin(e.info.pose, origin);
            if (std::memcmp(origin, e.placement.base.origin, sizeof(origin)) != 0)
                Problem("scene object " + std::to_string(dobj) + " is not where its pose is");
            ++dobj;
        }
        else if (model < scene->sceneModelCount && scene->sceneModel[model].entnum == entnum)
        {
            const GfxSceneModel& m = scene->sceneModel[model];
            if (!isEntitysObject(m.obj) || m.model != DObjGetModel(m.obj, 0) ||
                scene->dpvs.sceneXModelIndex[entnum] != model)
                Problem("scene model " + std::to_string(model) + " is not entity " + std::to_string(entnum));
            ++model;
        }
        else
            Problem("entity " + std::to_string(entnum) + " added but not in the scene");
    }
    // The effects' models (shells, debris) are the scene's models of no animated object, after the
    // client game's own.
    int effectModels = 0;
    for (int i = model; i < scene->sceneModelCount; ++i)
        effectModels += scene->sceneModel[i].obj == nullptr;
    if (dobj != scene->sceneDObjCount || model + effectModels != scene->sceneModelCount)
        Problem("the scene holds objects nobody added");
    s_sceneCheck.objects += dobj + model;
    s_sceneCheck.effectModels += effectModels;
    s_sceneCheck.brushAdds += brushes;
    // The level's brush models (the door and the lift) have their surfaces, so each one added is kept.
    if (scene->sceneBrushCount != brushes)
        Problem("the scene holds " + std::to_string(scene->sceneBrushCount) + " brush models of " +
                std::to_string(brushes) + " added");
    if (std::memcmp(view->viewParms.origin, refdef->vieworg, sizeof(refdef->vieworg)) != 0 ||
        view->sceneDef.time != scene->def.time || view->litInfo.viewInfo != view)
        Problem("the view record is not the refdef's");
}

class ClientYardRunTest : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        UseProfile();
        CL_AcceptInputFromAllControls();
        // The scripted controller plays from the spawn on: the level's orders are continued past at once.
        Dvar_SetBoolByName("ui_autoContinue", true);
    }

    void TearDown() override
    {
        r_renderSceneHook = nullptr;
        s_sceneCheck = {};
        cg_drawActiveFrameHook = nullptr;
        s_countAllocations = false;
        s_countScopes = false;
        if (s_hostWorkers)
        {
            AXHostSetAudioWorker(false);
            VIHostSetRetraceWorker(false);
            GXHostSetThreaded(false);
            s_hostWorkers = false;
        }
        ServerTest::TearDown();
    }

    // A new engine, as a new process would start it.
    void FreshEngine()
    {
        TearDown();
        SetUp();
    }

    // The files of the flash memory's save folders in the order of their paths, each after its path. The
    // save header's wall-clock time of the save (36 bytes from 1068) is the one thing two plays cannot
    // share, and is blanked.
    std::vector<uint8_t> SaveFiles() const
    {
        std::vector<std::filesystem::path> paths;
        if (std::filesystem::exists(FlashPath("tmp")))
            for (const auto& file : std::filesystem::recursive_directory_iterator(FlashPath("tmp")))
                if (file.is_regular_file())
                    paths.push_back(file.path());
        std::sort(paths.begin(), paths.end());
        std::vector<uint8_t> bytes;
        for (const std::filesystem::path& path : paths)
        {
            const std::string name = path.lexically_relative(FlashPath("")).string();
            bytes.insert(bytes.end(), name.begin(), name.end() + 1);
            std::ifstream in(path, std::ios::binary);
            std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
            if (file.size() >= 1104)
                std::fill(file.begin() + 1068, file.begin() + 1104, 0);
            bytes.insert(bytes.end(), file.begin(), file.end());
        }
        return bytes;
    }

    // The level started with the controller script loaded and played to PLAY_MS of the script.
    // With sampleAfterMs, the memory is sampled after the first frame at or past that time of the script.
    YardClientRun Play(int64_t playMs = PLAY_MS, int maxFrames = MAX_FRAMES, int64_t sampleAfterMs = -1)
    {
        YardClientRun run;
        // Every play starts at the same reading of the virtual clock, and the frame pacing as in a new
        // process.
        const uint32_t start = 0x40000000u;
        OSHostAdvanceClock(
            static_cast<OSTime>(static_cast<uint32_t>(start - static_cast<uint32_t>(OSGetTime()))));
        com_lastFrameIndex = 0;
        std::memset(com_lastFrameTime, 0, sizeof(com_lastFrameTime));
        growthMsec = 0.0f;
        cl_runCounts = {};
        s_allocations = 0;
        s_countedFrames = 0;
        cg_drawActiveFrameHook = CountedDrawActiveFrame;
        const std::string input = ReadYardFile(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/yard_fight_input.txt");
        std::string error;
        EXPECT_TRUE(KPADHostLoadScriptText(input.data(), input.size(), &error)) << error;
        cl_echoConsoleToStdout = true;
        testing::internal::CaptureStdout();
        if (s_countScopes)
        {
            s_hostWorkers = true;
            GXHostSetThreaded(true);
            VIHostSetRetraceWorker(true);
            AXHostSetAudioWorker(true);
            HeapCount_StartScopes();
        }
        Execute("devmap sample_yard\n");
        R_ClearDrawLog();
        // The client's predictions by command time, the newest last.
        std::vector<Moved> predictions;
        int lastCompared = -1;
        int activeFrames = 0;
        for (int frame = 0; frame < maxFrames && KPADHostNowMs() < playMs; ++frame)
        {
            if (s_sceneCheck.on)
            {
                Com_ClearCallTrace();
                s_sceneCheck.views = 0;
            }
            Com_Frame();
            Com_SyncThreads();
            const cg_s& cg = cgArray[0];
            const int64_t ms = KPADHostNowMs();
            ++run.frames;
            if (sampleAfterMs >= 0 && ms >= sampleAfterMs)
            {
                run.sampled = SampleMemory();
                sampleAfterMs = -1;
            }
            // The frame's drawing is not kept: the log starts again each frame.
            R_ClearDrawLog();

            const bool active = clientUIActives[0].connectionState == CA_ACTIVE && cg.nextSnap;
            if (!active)
                continue;
            if (s_sceneCheck.on && s_sceneCheck.views != 1)
                Problem(std::to_string(s_sceneCheck.views) + " views at " + std::to_string(KPADHostNowMs()) +
                        " ms");
            // The first frames of the level set up what its frames then reuse.
            s_countAllocations = ++activeFrames > 200;

            const bool playing =
                g_entities[0].r.inuse && g_clients[0].sess.sessionState == SESS_STATE_PLAYING;
            if (!playing || cg.nextSnap->ps.pm_type != PM_NORMAL)
                continue;
            const Moved predicted = MovedOf(cg.predictedPlayerState);
            if (predictions.empty() || predictions.back().commandTime != predicted.commandTime)
                predictions.push_back(predicted);
            if (predictions.size() > 64)
                predictions.erase(predictions.begin());
            const Moved server = MovedOf(g_clients[0].ps);
            if (server.commandTime == lastCompared)
                continue;
            for (const Moved& p : predictions)
            {
                if (p.commandTime != server.commandTime)
                    continue;
                lastCompared = server.commandTime;
                if (OnAMover(p) || OnAMover(server))
                    break;
                ++run.compared;
                const bool gameBegunReload =
                    server.weaponState == WEAPON_RELOADING && (server.weapFlags & PWF_RELOAD);
                const bool withoutTheChoice =
                    gameBegunReload && p.weaponState != server.weaponState && !(p.weapFlags & PWF_RELOAD);
                run.gameBegunReloads += gameBegunReload ? 1 : 0;
                run.reloadsPredictedWithoutTheChoice += withoutTheChoice ? 1 : 0;
                if (!p.SameMove(server) || (p.weaponState != server.weaponState && !withoutTheChoice))
                    run.misses.push_back("at " + std::to_string(ms) + " ms predicted " + Describe(p) +
                                         "\n    the server has " + Describe(server));
                break;
            }
        }
        run.atEnd = SampleMemory();
        if (s_countScopes)
            run.scopes = HeapCount_StopScopes();
        s_countAllocations = false;
        cg_drawActiveFrameHook = nullptr;
        run.allocations = s_allocations;
        run.countedFrames = s_countedFrames;
        run.console = testing::internal::GetCapturedStdout();
        cl_echoConsoleToStdout = false;
        run.counts = cl_runCounts;
        run.save = SaveFiles();
        return run;
    }
};

void PrintCounts(const YardClientRun& run)
{
    std::printf("client: %d snapshots, %d prediction misses, %d events played, %d saves; %d predicted "
                "commands compared with the server's, %d differ, %d reloads begun by the game (%d predicted "
                "before its choice came)\n",
                run.counts.snapshots, run.counts.predictionMisses, run.counts.eventsPlayed, run.counts.saves,
                run.compared, static_cast<int>(run.misses.size()), run.gameBegunReloads,
                run.reloadsPredictedWithoutTheChoice);
}

// Every command the server carried out while the player walked, turned, aimed, fired, jumped, crouched,
// went prone, reloaded, threw and changed weapons off the movers left him where the client had predicted
// him, moving and facing as predicted, with the weapon in the predicted state.
TEST_F(ClientYardRunTest, TheClientsPredictionOfEveryAcknowledgedCommandIsTheServersResult)
{
    const YardClientRun run = Play();
    PrintCounts(run);
    ASSERT_GT(run.compared, 250);
    for (size_t i = 0; i < run.misses.size() && i < 10; ++i)
        ADD_FAILURE() << run.misses[i];
    EXPECT_TRUE(run.misses.empty()) << run.misses.size() << " of " << run.compared;
    // The one use of the button at 14.4 s, with nothing in reach.
    EXPECT_EQ(run.gameBegunReloads, 1);
    EXPECT_LE(run.reloadsPredictedWithoutTheChoice, run.gameBegunReloads);
    EXPECT_GT(run.counts.snapshots, 0);
    EXPECT_GT(run.counts.eventsPlayed, 0);
    EXPECT_EQ(run.counts.saves, 1) << "the checkpoint";
    EXPECT_NE(run.console.find("sample_yard summary: "), std::string::npos);
}

// Every frame of the play hands the renderer one view, whose record is filled from it, and a scene that
// holds exactly the objects the client game added, in their order.
TEST_F(ClientYardRunTest, EachFramesSceneHoldsWhatTheClientGameAddedAndFillsOneView)
{
    s_sceneCheck.on = true;
    r_renderSceneHook = CheckScene;
    const YardClientRun run = Play();
    std::printf("%d views, %d objects in their scenes, %d brush model adds\n", s_sceneCheck.checkedViews,
                s_sceneCheck.objects, s_sceneCheck.brushAdds);
    for (const std::string& problem : s_sceneCheck.problems)
        ADD_FAILURE() << problem;
    EXPECT_GT(s_sceneCheck.checkedViews, 500);
    EXPECT_GT(s_sceneCheck.objects, s_sceneCheck.checkedViews) << "the soldiers and the weapons";
    EXPECT_GT(s_sceneCheck.effectModels, 0) << "the shells the guns eject";
}

// Once the level is under way, the client game's frame (prediction, entities, view, HUD and what it
// hands the 2-D sink) takes nothing from the heap; nor do, over the whole play, the level's load
// included, the back end's frame (the flip within it) on whichever thread draws it, the sound update and
// the audio frames that the audio worker's interrupts run, the play run on the host's workers as the
// program runs it. Frames keep the display's pace, two blanks each, so the play goes on past the
// controller script until more than a thousand frames are counted.
TEST_F(ClientYardRunTest, TheFramesOfTheClientGameRendererAndSoundAllocateNothing)
{
    // The count sees an allocation inside a mark, and none outside.
    HeapCount_StartScopes();
    {
        COM_FRAME_STRETCH(COM_FRAME_STRETCH_SOUND_UPDATE);
        int* volatile inside = new int(1);
        delete inside;
    }
    int* volatile outside = new int(2);
    delete outside;
    const HeapScopeCounts probe = HeapCount_StopScopes();
    ASSERT_EQ(probe.entries[COM_FRAME_STRETCH_SOUND_UPDATE], 1);
    ASSERT_GE(probe.allocations[COM_FRAME_STRETCH_SOUND_UPDATE], 1);
    ASSERT_EQ(probe.allocations[COM_FRAME_STRETCH_AUDIO_FRAME], 0);

    s_countScopes = true;
    const YardClientRun run = Play(INT64_MAX, 1600);
    std::printf("%d heap allocations in %d client game frames\n", run.allocations, run.countedFrames);
    ASSERT_GE(run.countedFrames, 1000);
    EXPECT_EQ(run.allocations, 0);
    // The renderer's and the sound's stretches, the marks' first four.
    constexpr int SCOPES = COM_FRAME_STRETCH_AUDIO_FRAME + 1;
    const char* const names[SCOPES] = {"back end frames", "flips", "sound updates", "audio frames"};
    for (int scope = 0; scope < SCOPES; ++scope)
    {
        std::printf("%d heap allocations in %d %s\n", run.scopes.allocations[scope],
                    run.scopes.entries[scope], names[scope]);
        EXPECT_GE(run.scopes.entries[scope], 1000) << names[scope];
        EXPECT_EQ(run.scopes.allocations[scope], 0) << names[scope];
    }
}
// A long play: after its first minute (the walk, the fight, the door and the checkpoint are over by then)
// what the engine holds stays as it is to the 10,000th frame.
TEST_F(ClientYardRunTest, TenThousandFramesKeepTheMemoryFlat)
{
    constexpr int FRAMES = 10000;
    const YardClientRun run = Play(INT64_MAX, FRAMES, 60000);
    const MemoryUse& end = run.atEnd;
    const MemoryUse& minute = run.sampled;
    std::printf("memory after the first minute / after %d frames: hunk low %d / %d, hunk high %d / %d, zone "
                "pages free %d / %d, entities %d / %d, client entities %d / %d, heap %zu / %zu bytes\n",
                run.frames, minute.hunkLow, end.hunkLow, minute.hunkHigh, end.hunkHigh, minute.zonePagesFree,
                end.zonePagesFree, minute.entities, end.entities, minute.clientEntities, end.clientEntities,
                minute.heap, end.heap);
    ASSERT_EQ(run.frames, FRAMES);
    ASSERT_NE(minute.hunkLow, 0) << "no sample after the first minute";
    EXPECT_EQ(end.hunkLow, minute.hunkLow);
    EXPECT_EQ(end.hunkHigh, minute.hunkHigh);
    EXPECT_EQ(end.zonePagesFree, minute.zonePagesFree);
    EXPECT_EQ(end.entities, minute.entities);
    EXPECT_LE(end.heap, minute.heap);
    EXPECT_EQ(run.counts.saves, 1);
}
// ---- the yard's world as the play draws it ----------------------------------------------------------

// What the frames of the play drew of the yard's world, frame by frame.
struct WorldFrame
{
    int64_t ms;
    float eye[3];
    int runs = 0;                // world draw surfaces of the lit and decal stages
    int runSurfaces = 0;         // the surfaces their chains name
    int badRuns = 0;             // chains naming a surface twice, one not visible or one the LOD hides
    int missing = 0;             // visible surfaces the LOD lets draw that no chain names
    std::vector<int> lodFades;   // each LOD info's first surface: -1 hidden, else its fade byte
    std::vector<uint16_t> smodelFades;
    int flags = 0;               // static-model draw surfaces of the flag's kind
    std::vector<int> waterCells; // the cells drawn, each as its animation level from the eye
    int gridLights = -1;         // the light grid's lights at the player, -1 without samples
    uint8_t gridAmbient[4] = {};
    // The weights at the player of the grid's sun (light 0) and of the south room's lamp (light 2).
    float gridSun = 0, gridLamp = 0;
};
std::vector<WorldFrame> s_worldFrames;

std::vector<uint16_t> ChainSurfaces(GfxDrawSurf key)
{
    std::vector<uint16_t> surfaces;
    const uint32_t* w = frontEndDataOut->primDrawSurfsBuf + R_DrawSurfObjectId(key);
    for (uint32_t n = *w++; n; n = *w++)
    {
        for (uint32_t i = 0; i < n; ++i)
            surfaces.push_back(static_cast<uint16_t>(i % 2 ? w[i / 2] & 0xFFFF : w[i / 2] >> 16));
        w += (n + 1) / 2;
    }
    return surfaces;
}

void RecordWorld(const refdef_s* refdef, const GfxViewInfo*)
{
    const GfxWorld* world = rgp.world;
    const GfxWorldDpvsStatic& dpvs = world->dpvs;
    WorldFrame f;
    f.ms = KPADHostNowMs();
    std::memcpy(f.eye, refdef->vieworg, sizeof(f.eye));
    std::vector<int> named(dpvs.surfaceCount, 0);
    const struct
    {
        int stage;
        unsigned int begin, end;
    } ranges[] = {{DRAWSURF_STAGE_BSP, dpvs.litSurfsBegin, dpvs.litSurfsEnd},
                  {DRAWSURF_STAGE_BSP_DECAL, dpvs.decalSurfsBegin, dpvs.decalSurfsEnd}};
    for (const auto& r : ranges)
    {
        for (int k = 0; k < scene->drawSurfCount[r.stage]; ++k)
        {
            ++f.runs;
            for (uint16_t s : ChainSurfaces(scene->drawSurfs[r.stage][k]))
            {
                int fade;
                const bool bad = s < r.begin || s >= r.end || named[s]++ || !dpvs.surfaceVisData[0][s] ||
                                 !R_WorldLod_GetFadeForDrawSurf(s, fade, 0);
                f.badRuns += bad;
                ++f.runSurfaces;
            }
        }
        for (unsigned int s = r.begin; s < r.end; ++s)
        {
            int fade;
            f.missing += dpvs.surfaceVisData[0][s] && R_WorldLod_GetFadeForDrawSurf(int(s), fade, 0) && !named[s];
        }
    }
    for (unsigned int i = 0; i < world->worldLodInfoCount; ++i)
    {
        const GfxWorldLodInfo& info = world->worldLodInfos[i];
        int fade = 0;
        const int s = int(dpvs.sortedSurfIndex[world->worldLodSurfaces[info.firstSurf]]);
        f.lodFades.push_back(R_WorldLod_GetFadeForDrawSurf(s, fade, 0) ? fade : -1);
    }
    for (unsigned int m = 0; m < dpvs.smodelCount; ++m)
        f.smodelFades.push_back(dpvs.smodelDrawInsts[m].lodFade);
    for (int k = 0; k < scene->drawSurfCount[DRAWSURF_STAGE_SMODEL_LIGHT]; ++k)
    {
        const GfxDrawSurf key = scene->drawSurfs[DRAWSURF_STAGE_SMODEL_LIGHT][k];
        if (R_DrawSurfSurfType(key) == SF_SIMPLE_FLAG)
            ++f.flags;
        if (R_DrawSurfSurfType(key) == SF_SIMPLE_WATER)
            f.waterCells.push_back(R_SimpleWaterAnimLodLevel(
                world->simpleWaterData, &world->simpleWaterData.cells[R_DrawSurfGet(key, DRAWSURF_OBJECT_ID)],
                f.eye));
    }
    const float* player = cgArray[0].predictedPlayerState.origin;
    const float at[3] = {player[0], player[1], player[2] + 40.0f};
    lightgrid2d::WeightedSamples samples;
    if (world->lightGrid2d && lightgrid2d::GetGridInfo(world->lightGrid2d, R_CellForPoint(at), at, &samples))
    {
        lightgrid2d::GetAmbient(world->lightGrid2d, f.gridAmbient, &samples);
        GfxLightGrid2dIndex entries[LIGHTGRID_MAX_LIGHT_REFS];
        lightgrid2d::LightList list{entries, 0};
        lightgrid2d::GetLightList(world->lightGrid2d, &samples, &list);
        f.gridLights = list.count;
        for (int i = 0; i < list.count; ++i)
        {
            if (entries[i].index == 0)
                f.gridSun += entries[i].atten;
            if (entries[i].index == 2)
                f.gridLamp += entries[i].atten;
        }
    }
    s_worldFrames.push_back(std::move(f));
}

// ---- the yard's streamed images as the play nears them -----------------------------------------------

// The yard's three images with high-mip files, as each frame's view left them.
const char* const s_streamedImageNames[3] = {"yard_concrete", "yard_concrete_relief", "yard_wood"};
struct ImageStreamFrame
{
    int slot[3];     // -1 while the image shows its resident levels
    int priority[3]; // of its slot, while it has one
    int width[3];    // of the texture the image shows
};
std::vector<ImageStreamFrame> s_imageStreamFrames;

void RecordStreams(const refdef_s*, const GfxViewInfo*)
{
    ImageStreamFrame f;
    for (int i = 0; i < 3; ++i)
    {
        const GfxImage* image = Image_FindExisting(s_streamedImageNames[i]);
        const bool streamed = image && image->streamSlot < STREAM_MAX_SLOTS && gStreamBlocks &&
                              gStreamBlocks[image->streamSlot].loaded &&
                              gStreamBlocks[image->streamSlot].ownerImage == image;
        f.slot[i] = streamed ? image->streamSlot : -1;
        f.priority[i] = streamed ? gStreamBlocks[image->streamSlot].priority : -1;
        f.width[i] = image ? image->texture.Width : 0;
    }
    s_imageStreamFrames.push_back(f);
}

// The walk starts inside the concrete rooms and reaches the wooden door: both concrete images stream in
// at once, in use, fall from use and stay high, as the walls stay near; the door's wood streams in while
// it is still far, rises to high as the player nears it and falls to medium and low again as he walks
// back into the rooms. Each shows its full resolution from the frame its read is in, and keeps its slot:
// the route never wants an image more than one it holds.
TEST_F(ClientYardRunTest, TheYardsStreamedImagesStreamInNearThePlayer)
{
    s_imageStreamFrames.clear();
    r_renderSceneHook = RecordStreams;
    Play();
    r_renderSceneHook = nullptr;
    ASSERT_GT(s_imageStreamFrames.size(), 500u);
    const std::vector<int> expectedRatings[3] = {
        {STREAM_PRIORITY_IN_USE, STREAM_PRIORITY_FALLING_FROM_USE, STREAM_PRIORITY_HIGH},
        {STREAM_PRIORITY_IN_USE, STREAM_PRIORITY_FALLING_FROM_USE, STREAM_PRIORITY_HIGH},
        {STREAM_PRIORITY_LOW, STREAM_PRIORITY_MEDIUM, STREAM_PRIORITY_HIGH, STREAM_PRIORITY_MEDIUM,
         STREAM_PRIORITY_LOW},
    };
    const int residentWidth[3] = {64, 64, 128};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(s_streamedImageNames[i]);
        std::vector<int> ratings;
        int slot = -1;
        for (const ImageStreamFrame& f : s_imageStreamFrames)
        {
            if (slot >= 0)
            {
                EXPECT_EQ(f.slot[i], slot) << "evicted";
            }
            slot = f.slot[i];
            EXPECT_EQ(f.width[i], slot >= 0 ? 2 * residentWidth[i] : residentWidth[i]);
            if (slot >= 0 && (ratings.empty() || ratings.back() != f.priority[i]))
                ratings.push_back(f.priority[i]);
        }
        EXPECT_GE(slot, 0) << "never streamed in";
        EXPECT_EQ(ratings, expectedRatings[i]);
    }
}

// Every frame of the play draws the yard's world: each visible world surface the levels of detail let
// draw goes out once, in a run of its key whose chain names only such surfaces; the sandbags, never
// nearer than 640 units on the player's walk, are drawn as their heap once the first second has passed;
// the pool, never near, is the flat quad whenever it is drawn; and the player is lit from the light grid
// wherever he walks: by its ambient everywhere, by the south room's lamp in the room, and out in the yard,
// where nothing on his way stands between him and the sun, by the whole sun.
TEST_F(ClientYardRunTest, TheYardsWorldIsDrawnAsThePlayerWalks)
{
    s_worldFrames.clear();
    r_renderSceneHook = RecordWorld;
    Play();
    r_renderSceneHook = nullptr;
    ASSERT_GT(s_worldFrames.size(), 500u);
    int waterFrames = 0, roomFrames = 0, yardFrames = 0;
    for (const WorldFrame& f : s_worldFrames)
    {
        SCOPED_TRACE(testing::Message() << f.ms << " ms at (" << f.eye[0] << " " << f.eye[1] << ")");
        EXPECT_GT(f.runs, 0);
        EXPECT_EQ(f.badRuns, 0);
        EXPECT_EQ(f.missing, 0);
        ASSERT_EQ(f.lodFades.size(), 2u);
        if (f.ms > s_worldFrames.front().ms + 1000)
        {
            EXPECT_EQ(f.lodFades[0], -1) << "the bags";
            EXPECT_EQ(f.lodFades[1], 0) << "the heap";
        }
        for (int level : f.waterCells)
            EXPECT_EQ(level, ANIMLOD_NONE);
        waterFrames += !f.waterCells.empty();
        EXPECT_GE(f.gridLights, 1);
        EXPECT_GT(f.gridAmbient[0] + f.gridAmbient[1] + f.gridAmbient[2], 0);
        // The south room: x -1008 to -480, y -256 to 240.
        if (f.eye[0] < -700 && f.eye[1] < 240)
        {
            ++roomFrames;
            EXPECT_GT(f.gridLamp, 0.0f) << "the room's lamp";
        }
        // A grid spacing (128) out from the room's east wall at x -480, past the grid points its shadow
        // covers.
        if (f.eye[0] > -352)
        {
            ++yardFrames;
            EXPECT_NEAR(f.gridSun, 1.0f, 1e-5f) << "the sun in the yard";
        }
    }
    EXPECT_GT(waterFrames, 0);
    EXPECT_GT(roomFrames, 0);
    EXPECT_GT(yardFrames, 0);
}
} // namespace

namespace
{
// The yard's flag, an entity of the map, as the renderer was given it frame by frame.
struct FlagCheck
{
    int views = 0;  // frames the scene was drawn
    int frames = 0; // of them, frames with the flag in the scene
    int seen = 0;   // of those, frames the view's visibility found it in
    int waving = 0; // of those, frames it was drawn as a waving flag
    int entnum = -1;
    std::vector<std::string> problems;
};
FlagCheck s_flagCheck;

void FlagProblem(const std::string& text)
{
    if (s_flagCheck.problems.size() < 20)
        s_flagCheck.problems.push_back(text + " at " + std::to_string(KPADHostNowMs()) + " ms");
}

bool IsFlag(const XModel* model)
{
    return model && !std::strcmp(model->name, "sample_yard_flag");
}

// The frame's scene holds the flag as one scene model (a single rigid model, which the entity pass keys
// by its material) of one entity throughout; when the view's visibility finds it, its surface goes into
// an entity stage as a waving flag, placed where the map stands it, unturned; the flag's surface is
// never keyed as a plain rigid or skinned one.
void CheckFlag(const refdef_s*, const GfxViewInfo*)
{
    ++s_flagCheck.views;
    int slot = -1;
    for (int m = 0; m < scene->sceneModelCount; ++m)
    {
        if (!IsFlag(scene->sceneModel[m].model))
            continue;
        if (slot >= 0)
            FlagProblem("two flags in the scene");
        slot = m;
    }
    for (int d = 0; d < scene->sceneDObjCount; ++d)
        if (IsFlag(DObjGetModel(scene->sceneDObj[d].obj, 0)))
            FlagProblem("the flag as an animated object");
    if (slot < 0)
        return;
    ++s_flagCheck.frames;
    const GfxSceneModel& flag = scene->sceneModel[slot];
    if (s_flagCheck.entnum < 0)
        s_flagCheck.entnum = flag.entnum;
    else if (flag.entnum != s_flagCheck.entnum)
        FlagProblem("the flag is entity " + std::to_string(flag.entnum) + ", not " +
                    std::to_string(s_flagCheck.entnum));
    const bool seen = scene->sceneModelVisData[0][slot] == 1;
    s_flagCheck.seen += seen ? 1 : 0;
    int waving = 0;
    for (unsigned int stage : {DRAWSURF_STAGE_ENT_LIGHT, DRAWSURF_STAGE_ENT_DECAL, DRAWSURF_STAGE_ENT_EMISSIVE})
        for (int i = 0; i < scene->drawSurfCount[stage]; ++i)
        {
            const GfxDrawSurf key = scene->drawSurfs[stage][i];
            const uint32_t type = R_DrawSurfSurfType(key);
            if (type != SF_SIMPLE_FLAG && type != SF_XMODEL_RIGID && type != SF_XMODEL_SKINNED)
                continue;
            const auto* record = reinterpret_cast<const GfxModelRigidSurface*>(frontEndDataOut->surfsBuffer +
                                                                                4 * R_DrawSurfObjectId(key));
            if (record->surf.xsurf != &flag.model->surfs[0])
            {
                if (type == SF_SIMPLE_FLAG)
                    FlagProblem("a waving surface not the flag's");
                continue;
            }
            if (type != SF_SIMPLE_FLAG)
            {
                FlagProblem("the flag keyed as surface type " + std::to_string(type));
                continue;
            }
            ++waving;
            const float at[3] = {2.0f, -980.0f, 0.0f};
            for (int k = 0; k < 3; ++k)
                if (std::fabs(record->placement.base.origin[k] - at[k]) > 1e-3f)
                    FlagProblem("the flag is not where the map stands it");
            const float* q = record->placement.base.quat;
            if (std::fabs(q[0]) > 1e-6f || std::fabs(q[1]) > 1e-6f || std::fabs(q[2]) > 1e-6f)
                FlagProblem("the flag is turned");
        }
    if (waving != (seen ? 1 : 0))
        FlagProblem(std::to_string(waving) + " waving surfaces of the flag " + (seen ? "seen" : "unseen"));
    s_flagCheck.waving += waving;
}
} // namespace

// The yard's flag is a client-side script model of the map, a client-only entity the server never sends:
// the client game adds it to every frame's scene as a scene model of its one model, and whenever the view
// sees it (the player turns towards the south wall at 8 s) its cloth is drawn as a waving flag, not as a
// rigid model.
TEST_F(ClientYardRunTest, TheYardsFlagIsAnEntityInEveryFramesSceneDrawnWavingWhenSeen)
{
    r_renderSceneHook = CheckFlag;
    s_flagCheck = {};
    Play();
    r_renderSceneHook = nullptr;
    std::printf("%d views, the flag in %d scenes, seen in %d, drawn waving in %d\n", s_flagCheck.views,
                s_flagCheck.frames, s_flagCheck.seen, s_flagCheck.waving);
    for (const std::string& problem : s_flagCheck.problems)
        ADD_FAILURE() << problem;
    ASSERT_GT(s_flagCheck.views, 500);
    EXPECT_EQ(s_flagCheck.frames, s_flagCheck.views);
    ASSERT_GE(s_flagCheck.entnum, CG_MAX_ENTITIES);
    const int slot = s_flagCheck.entnum - CG_MAX_ENTITIES;
    ASSERT_LT(slot, CG_MAX_FAKE_ENTITIES);
    EXPECT_TRUE(cg_fakeEntitiesInuseArray[0][slot]);
    EXPECT_EQ(cg_fakeEntitiesArray[0][slot].cent.nextState.eType, ET_SCRIPTMOVER);
    EXPECT_GT(s_flagCheck.seen, 0);
    EXPECT_EQ(s_flagCheck.waving, s_flagCheck.seen);
    EXPECT_LT(s_flagCheck.seen, s_flagCheck.frames) << "out of view before the turn";
}

namespace
{
// ---- geometry streaming as the play goes --------------------------------------------------------------

constexpr int NOT_LISTED = -1;

// The frame's streaming after its update: the north room's group and the soldier's finest level.
struct StreamFrame
{
    int64_t ms;
    float eye[3];
    bool inVolume = false; // the eye in the north room's stream volume
    int groupState = NOT_LISTED;
    bool groupBit = false;    // loaded, set up and not moving
    int surfacesIn = 0;       // of the group's surfaces, those with their geometry
    int surfacesInBuffer = 0; // of those, records in the group's side range over a display list in its image
    int modelState = NOT_LISTED;
    bool finestLoaded = false;
    float nearestSoldier = 1e30f; // from the eye
    int finestDrawn = 0;          // model draw surfaces of the soldier's finest level
    int coarserDrawn = 0;         // and of his coarser one
};
std::vector<StreamFrame> s_streamFrames;

int StateOf(GeomStreamSet& set, uint64_t bits)
{
    for (GeomStreamGroupIter it = set.loadedGroups.begin(); it->state != GEOMSTREAM_SENTINEL; ++it)
        if (it->data.bits == bits)
            return it->state;
    return NOT_LISTED;
}

bool InVolume(const GfxWorldGeomStreamVolume& v, const float* p)
{
    for (int i = 0; i < 3; ++i)
    {
        const float c =
            v.matrix[i][0] * p[0] + v.matrix[i][1] * p[1] + v.matrix[i][2] * p[2] + v.translate[i];
        if (c < 0.0f || c > 1.0f)
            return false;
    }
    return true;
}

bool Inside(const void* p, const uint8_t* begin, size_t bytes)
{
    return p >= begin && p < begin + bytes;
}

const XModel* s_soldier;

void RecordStreaming(const refdef_s* refdef, const GfxViewInfo*)
{
    const GfxWorld* world = rgp.world;
    const GfxWorldGeomStreamInfo& info = world->geomStreamInfo;
    StreamFrame f;
    f.ms = KPADHostNowMs();
    std::memcpy(f.eye, refdef->vieworg, sizeof(f.eye));
    if (info.groupCount == 1)
    {
        const GfxWorldGeomStreamGroup& group = info.groups[0];
        for (int v = 0; v < group.numVolumes; ++v)
            f.inVolume = f.inVolume || InVolume(info.volumes[group.firstVolume + v], f.eye);
        BspStreamSet& set = *g_bspStreamSet;
        f.groupState = StateOf(set, GeomStreamData_Group(0).bits);
        f.groupBit = set.activeGroupsBitset.test(0);
        const GeomStreamLoadedGroup* loaded = nullptr;
        for (GeomStreamGroupIter it = set.loadedGroups.begin(); it->state != GEOMSTREAM_SENTINEL; ++it)
            if (it->data.bits == GeomStreamData_Group(0).bits)
                loaded = &*it;
        for (int k = 0; k < group.surfCount; ++k)
        {
            const GfxWiiSurface& wii = world->dpvs.surfaces[group.surfs[k]].wiiSurf;
            if (!wii.vtxDef)
                continue;
            ++f.surfacesIn;
            if (loaded && set.streamGeomBuf &&
                Inside(wii.vtxDef, set.SideRangeOf(loaded->bufOffset),
                       size_t(loaded->size) * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE) &&
                Inside(wii.pools, set.SideRangeOf(loaded->bufOffset),
                       size_t(loaded->size) * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE) &&
                Inside(wii.vtxDef->DisplayList, set.streamGeomBuf + loaded->bufOffset, loaded->size))
                ++f.surfacesInBuffer;
        }
    }
    if (s_soldier)
    {
        f.modelState = StateOf(*g_xmodelStreamSet, GeomStreamData_Model(const_cast<XModel*>(s_soldier)).bits);
        f.finestLoaded = XModelLodIsLoaded(s_soldier, 0);
        for (int d = 0; d < scene->sceneDObjCount; ++d)
        {
            if (DObjGetModel(scene->sceneDObj[d].obj, 0) != s_soldier)
                continue;
            float d2 = 0.0f;
            for (int k = 0; k < 3; ++k)
            {
                const float delta = scene->sceneDObj[d].placement.base.origin[k] - f.eye[k];
                d2 += delta * delta;
            }
            f.nearestSoldier = std::min(f.nearestSoldier, std::sqrt(d2));
        }
        for (unsigned int stage :
             {DRAWSURF_STAGE_ENT_LIGHT, DRAWSURF_STAGE_ENT_DECAL, DRAWSURF_STAGE_ENT_EMISSIVE})
            for (int i = 0; i < scene->drawSurfCount[stage]; ++i)
            {
                const GfxDrawSurf key = scene->drawSurfs[stage][i];
                const uint32_t type = R_DrawSurfSurfType(key);
                if (type != SF_XMODEL_RIGID && type != SF_XMODEL_SKINNED)
                    continue;
                const auto* record = reinterpret_cast<const GfxModelSkinnedSurface*>(
                    frontEndDataOut->surfsBuffer + 4 * R_DrawSurfObjectId(key));
                f.finestDrawn += record->xsurf == &s_soldier->surfs[0];
                f.coarserDrawn += record->xsurf == &s_soldier->surfs[1];
            }
    }
    s_streamFrames.push_back(f);
}
} // namespace

// The world's geometry streams as the player walks: the north room's group is not read until his eye
// enters the room's stream volume at the end of the walk; the update that finds it there starts the
// read (loading), a later one finds it complete and sets the group up (active, its bit set, every one of
// its surfaces pointing at records in the group's side range over the display lists of its image in the
// buffer); while loading or unloaded its surfaces have no geometry. The update that finds the eye gone
// detaches the surfaces at once (unloading wait), the next one marks the group unloading and the one
// after that frees its range, so it is no longer listed two updates after the eye left.
TEST_F(ClientYardRunTest, TheNorthRoomsGeometryStreamsInWhileTheEyeIsInItsVolumeAndOutTwoUpdatesAfter)
{
    s_streamFrames.clear();
    s_soldier = nullptr;
    r_renderSceneHook = RecordStreaming;
    Play();
    r_renderSceneHook = nullptr;
    ASSERT_GT(s_streamFrames.size(), 500u);
    size_t entered = s_streamFrames.size(), left = s_streamFrames.size();
    for (size_t i = 0; i < s_streamFrames.size(); ++i)
    {
        if (s_streamFrames[i].inVolume && entered == s_streamFrames.size())
            entered = i;
        if (!s_streamFrames[i].inVolume && entered < i && left == s_streamFrames.size())
            left = i;
    }
    ASSERT_LT(entered, s_streamFrames.size()) << "the eye never entered the north room's volume";
    ASSERT_LT(left + 3, s_streamFrames.size()) << "the eye never left it";
    std::printf("the eye in the north room's volume from %lld to %lld ms\n",
                static_cast<long long>(s_streamFrames[entered].ms),
                static_cast<long long>(s_streamFrames[left].ms));
    EXPECT_GT(s_streamFrames[entered].ms, 20000) << "the walk's end";
    size_t active = s_streamFrames.size();
    for (size_t i = 0; i < s_streamFrames.size(); ++i)
    {
        const StreamFrame& f = s_streamFrames[i];
        SCOPED_TRACE(testing::Message()
                     << f.ms << " ms at (" << f.eye[0] << " " << f.eye[1] << " " << f.eye[2] << ")");
        if (f.groupState == GEOMSTREAM_ACTIVE)
        {
            active = std::min(active, i);
            EXPECT_TRUE(f.groupBit);
            EXPECT_EQ(f.surfacesInBuffer, int(rgp.world->geomStreamInfo.groups[0].surfCount));
        }
        else
        {
            EXPECT_FALSE(f.groupBit);
            EXPECT_EQ(f.surfacesIn, 0);
        }
        if (i < entered)
        {
            EXPECT_EQ(f.groupState, NOT_LISTED);
        }
        else if (i == entered)
        {
            EXPECT_EQ(f.groupState, GEOMSTREAM_LOADING);
        }
        else if (i < left)
        {
            EXPECT_TRUE(f.groupState == GEOMSTREAM_LOADING || f.groupState == GEOMSTREAM_ACTIVE)
                << f.groupState;
        }
    }
    ASSERT_LT(active, left) << "the group was never set up while the eye was in its volume";
    EXPECT_GT(s_streamFrames[active].ms, s_streamFrames[entered].ms);
    for (size_t i = active; i < left; ++i)
        EXPECT_EQ(s_streamFrames[i].groupState, GEOMSTREAM_ACTIVE) << s_streamFrames[i].ms << " ms";
    EXPECT_EQ(s_streamFrames[left].groupState, GEOMSTREAM_UNLOADING_WAIT);
    EXPECT_EQ(s_streamFrames[left + 1].groupState, GEOMSTREAM_UNLOADING);
    for (size_t i = left + 2; i < s_streamFrames.size(); ++i)
        EXPECT_EQ(s_streamFrames[i].groupState, NOT_LISTED) << s_streamFrames[i].ms << " ms";
}

// The soldier's finest level streams: near the squad at the start of the play its file is read and set
// up, and the soldiers are drawn from that level only once it is in, never before; the coarser level
// draws them while it loads.
TEST_F(ClientYardRunTest, TheSoldiersFinestLevelLoadsNearHimAndIsDrawnOnlyOnceLoaded)
{
    s_streamFrames.clear();
    s_soldier = nullptr;
    r_renderSceneHook = [](const refdef_s* refdef, const GfxViewInfo* view)
    {
        if (!s_soldier)
            s_soldier = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, "sample_yard_soldier", false, 0).model;
        RecordStreaming(refdef, view);
    };
    Play();
    r_renderSceneHook = nullptr;
    ASSERT_NE(s_soldier, nullptr);
    ASSERT_TRUE(s_soldier->flags & XMODEL_FLAG_STREAMED);
    const float range = s_soldier->lodInfo[0].dist + XMODEL_STREAM_RANGE_MARGIN;
    ASSERT_GT(s_streamFrames.size(), 500u);
    size_t loading = s_streamFrames.size(), loaded = s_streamFrames.size();
    int finestFrames = 0, coarserBeforeLoaded = 0;
    for (size_t i = 0; i < s_streamFrames.size(); ++i)
    {
        const StreamFrame& f = s_streamFrames[i];
        SCOPED_TRACE(testing::Message() << f.ms << " ms, the nearest soldier " << f.nearestSoldier);
        if (f.modelState == GEOMSTREAM_LOADING)
            loading = std::min(loading, i);
        if (f.finestLoaded)
        {
            loaded = std::min(loaded, i);
            EXPECT_EQ(f.modelState, GEOMSTREAM_ACTIVE);
        }
        if (f.finestDrawn)
        {
            EXPECT_TRUE(f.finestLoaded) << "drawn from his finest level before it is in";
        }
        finestFrames += f.finestDrawn > 0;
        coarserBeforeLoaded += loaded == s_streamFrames.size() && f.coarserDrawn > 0;
    }
    ASSERT_LT(loading, s_streamFrames.size()) << "his file was never read";
    ASSERT_LT(loaded, s_streamFrames.size()) << "his finest level never came in";
    EXPECT_LT(loading, loaded);
    EXPECT_LT(s_streamFrames[loading].nearestSoldier, range) << "read only near him";
    EXPECT_GT(finestFrames, 0) << "never drawn from his finest level";
    EXPECT_GT(coarserBeforeLoaded, 0) << "drawn from his coarser level while it loaded";
    std::printf("his file read at %lld ms, in at %lld ms; drawn from his finest level in %d frames\n",
                static_cast<long long>(s_streamFrames[loading].ms),
                static_cast<long long>(s_streamFrames[loaded].ms), finestFrames);
}
