// R_GenerateSortedDrawSurfs on a busy recorded scene, in milliseconds a frame against the 33 ms of a frame
// at 30 frames a second. It has no peer: nothing else builds this frame's draw surfaces, so the figure is
// set against the frame's budget, not against another program.
//
// The engine is started as the program starts it and the yard level spawned and played until its client
// game draws, so that the renderer, the client game's objects and poses, the effects and the sound are set
// up as a played level has them. Then a busy render world, built here and added to the database, is made
// current by the world load: a hall of 16 by 4 rooms of 400 units, each inner wall with a wide doorway,
// 2,048 static models (the yard's rigid models, 32 a room, placed and turned from a fixed seed). The scene
// is recorded once: the view from the hall's west end down its length; 512 objects through the rooms, each
// a client object linked into the cells where it stands (256 soldiers holding carbines, scene objects of
// two models whose bodies are skinned; 256 mounted guns, rigid scene models); three point lights and a spot
// light. Each frame replays the recording identically: the frame
// begun, the skeleton cache and the scene cleared, the view's time and origin set, the objects' poses put
// back as recorded and every add made again in its order; then the view.
//
// Two cases: the draw-surface generation alone (the view's parameters set up as R_RenderScene sets them,
// then R_GenerateSortedDrawSurfs timed), and the whole scene of the frame (R_ClearScene, R_SetLodOrigin,
// the adds and R_RenderScene) for the share the rest takes: in a steady frame the objects seen the frame
// before are skinned at their adds, ahead of the view, so their skinning falls in the second case only.
// Each frame ends as the main loop ends it (R_EndFrame, then its commands issued to the back end), outside
// the time. The frames before the recording is kept see everything for the first time; they are not
// timed.
//
// Before timing, the scene must be busy, or the benchmark fails (exit code 1): every add taken, at least
// 500 static models visible in at least 32 cells and every one of them drawn by the static models' records,
// at least 200 objects visible, a dynamic light drawn, and at least 600 draw surfaces in the lit, decal and
// emissive lists, 100 of them of world surfaces, 128 rigid and 64 skinned of the objects; and the frames
// must give the same draw surfaces, replayed and in either case.
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "database/database.h"
#include "database/db_local.h"
#include "effects/fx_dynent.h"
#include "host/loader/loader.h"
#include "platform/kes/kes.h"
#include "platform/wii_errors.h"
#include "render/r_backend_data.h"
#include "render/r_cgame.h"
#include "render/r_dpvs.h"
#include "render/r_drawsurf.h"
#include "render/r_frame_params.h"
#include "render/r_globals.h"
#include "render/r_material_query.h"
#include "render/r_refdef.h"
#include "render/r_scene.h"
#include "render/r_surfaces.h"
#include "render/r_view.h"
#include "render/r_world.h"
#include "render/render.h"
#include "script/scr_stringlist.h"
#include "tools/cm_builder.h"
#include "tools/gfxworld_builder.h"

#include "level_boot.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// A long hall of rooms, as the view looks down it.
constexpr int COLUMNS = 16; // along x
constexpr int ROWS = 4;     // along y
constexpr int ROOMS = COLUMNS * ROWS;
constexpr float ROOM = 400.0f;
constexpr float WALL_HEIGHT = 256.0f;
constexpr float WALL_HALF = 8.0f;
// The doorway of each inner wall, along it and up: the wall is a pillar at each end and a lintel.
constexpr float DOOR_LO = 40.0f;
constexpr float DOOR_HI = 360.0f;
constexpr float DOOR_TOP = 224.0f;
constexpr int STATIC_MODELS_A_ROOM = 32;
constexpr int SOLDIERS = 256;
constexpr int GUNS = 256;
constexpr int FIRST_ENTNUM = 400; // past the yard's own entities
constexpr int FRAME_TIME = 33;
constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;
const char* const WORLD_NAME = "maps/busy_rooms.d3dbsp";
// The yard's rigid models, placed as the static models, each scaled to the size of a crate or a gun
// (smaller ones would be size-culled past the first rooms).
const struct
{
    const char* name;
    float scale;
} STATIC_MODELS[] = {{"sample_yard_turret", 1.0f},
                     {"sample_yard_carbine", 3.0f},
                     {"sample_yard_pistol", 5.0f},
                     {"sample_yard_grenade", 10.0f}};

[[noreturn]] void Fail(const std::string& what)
{
    std::printf("%s\n", what.c_str());
    std::exit(1);
}

XModel* Model(const char* name)
{
    XModel* model = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, name, false, 0).model;
    if (!model || DB_IsXAssetDefault(ASSET_TYPE_XMODEL, name))
        Fail(std::string("the yard's zone has no model ") + name);
    return model;
}

// ---- the busy world ---------------------------------------------------------------------------------------

void AddBox(CMB_Description* d, float x0, float y0, float z0, float x1, float y1, float z1, int material)
{
    const float mins[3] = {x0, y0, z0};
    const float maxs[3] = {x1, y1, z1};
    CMB_AddBox(d, mins, maxs, CONTENTS_SOLID, material);
}

// The rooms' floors, their walls with doorways between neighbours and round the outside, and the static
// models; the cells are the rooms, each doorway an opening between two.
std::unique_ptr<GWB_World> BuildRooms(const std::vector<XModel*>& models)
{
    CMB_Description d;
    d.name = WORLD_NAME;
    const int concrete = CMB_AddMaterial(&d, "concrete", 5 << 20, CONTENTS_SOLID);
    const int wood = CMB_AddMaterial(&d, "wood", 21 << 20, CONTENTS_SOLID);
    GWB_Layout layout;
    layout.bounds = {{0.0f, 0.0f, 0.0f}, {COLUMNS * ROOM, ROWS * ROOM, WALL_HEIGHT}};
    for (int y = 0; y < ROWS; ++y)
        for (int x = 0; x < COLUMNS; ++x)
        {
            const float x0 = x * ROOM, y0 = y * ROOM;
            layout.cells.push_back({{x0, y0, 0.0f}, {x0 + ROOM, y0 + ROOM, WALL_HEIGHT}});
            AddBox(&d, x0, y0, -16.0f, x0 + ROOM, y0 + ROOM, 0.0f, (x + y) % 2 ? wood : concrete);
        }
    // A wall along x at y = at from x0 to x0 + ROOM (or along y), with its doorway when it has one: the parts
    // either side of the doorway and the lintel over it.
    auto wall = [&](int axis, float at, float from, bool door, int material)
    {
        auto part = [&](float lo, float hi, float z0, float z1)
        {
            if (!(lo < hi && z0 < z1))
                return;
            if (axis == 0)
                AddBox(&d, lo, at - WALL_HALF, z0, hi, at + WALL_HALF, z1, material);
            else
                AddBox(&d, at - WALL_HALF, lo, z0, at + WALL_HALF, hi, z1, material);
        };
        if (!door)
        {
            part(from, from + ROOM, 0.0f, WALL_HEIGHT);
            return;
        }
        part(from, from + DOOR_LO, 0.0f, WALL_HEIGHT);
        part(from + DOOR_HI, from + ROOM, 0.0f, WALL_HEIGHT);
        part(from + DOOR_LO, from + DOOR_HI, DOOR_TOP, WALL_HEIGHT);
    };
    // The walls along x (at y = row ROOM) and along y (at x = column ROOM), each with its doorway unless it
    // is an outer wall; the doorway of an x wall spans z then x, that of a y wall y then z.
    for (int row = 0; row <= ROWS; ++row)
        for (int column = 0; column < COLUMNS; ++column)
        {
            const bool inside = row > 0 && row < ROWS;
            wall(0, row * ROOM, column * ROOM, inside, concrete);
            if (inside)
                layout.openings.push_back({{column + COLUMNS * (row - 1), column + COLUMNS * row},
                                           1,
                                           row * ROOM,
                                           {0.0f, column * ROOM + DOOR_LO},
                                           {DOOR_TOP, column * ROOM + DOOR_HI}});
        }
    for (int column = 0; column <= COLUMNS; ++column)
        for (int row = 0; row < ROWS; ++row)
        {
            const bool inside = column > 0 && column < COLUMNS;
            wall(1, column * ROOM, row * ROOM, inside, wood);
            if (inside)
                layout.openings.push_back({{column - 1 + COLUMNS * row, column + COLUMNS * row},
                                           0,
                                           column * ROOM,
                                           {row * ROOM + DOOR_LO, 0.0f},
                                           {row * ROOM + DOOR_HI, DOOR_TOP}});
        }
    std::mt19937 rng(2048);
    std::uniform_real_distribution<float> inRoom(60.0f, ROOM - 60.0f);
    std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
    for (int room = 0; room < ROOMS; ++room)
        for (int k = 0; k < STATIC_MODELS_A_ROOM; ++k)
        {
            CMB_StaticModel placed{};
            const size_t kind = rng() % models.size();
            placed.xmodel = models[kind];
            placed.origin[0] = (room % COLUMNS) * ROOM + inRoom(rng);
            placed.origin[1] = (room / COLUMNS) * ROOM + inRoom(rng);
            // Standing on the floor: the models centred on their origin are lifted by their lower half.
            placed.origin[2] = -placed.xmodel->mins[2] * STATIC_MODELS[kind].scale;
            const float yaw = turn(rng);
            const float axis[3][3] = {{std::cos(yaw), std::sin(yaw), 0.0f}, {-std::sin(yaw), std::cos(yaw), 0.0f},
                                      {0.0f, 0.0f, 1.0f}};
            std::memcpy(placed.axis, axis, sizeof(axis));
            placed.scale = STATIC_MODELS[kind].scale;
            d.staticModels.push_back(placed);
        }
    GWB_Options options;
    // The yard's clip map stays loaded under this world, so its props are filed into these cells.
    options.dynEntCounts[DYNENT_DRAW_MODEL] = cm.originalDynEntCount + DYNENT_SPARE_MODELS;
    options.dynEntCounts[DYNENT_DRAW_BRUSH] = cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH];
    options.findMaterial = [](const char* name) -> Material*
    {
        Material* material = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, name, false, 0).material;
        return material ? material : const_cast<Material*>(R_DefaultMaterial());
    };
    return GWB_Build(d, layout, options);
}

// ---- the recording ------------------------------------------------------------------------------------------

struct RecordedObject
{
    DObj_s* obj;
    int entnum;
    int renderFlags;
    float lightingOrigin[3];
};

struct RecordedLight
{
    bool spot;
    float origin[3];
    float dir[3];
    float radius;
    float color[3];
};

struct Recording
{
    refdef_s refdef{};
    std::vector<RecordedObject> objects;
    std::vector<cpose_t> recordedPoses; // as the adds find them
    std::vector<cpose_t> poses;         // what the frame's adds are given, and mark
    std::vector<RecordedLight> lights;
};

Recording g_rec;

void Axis(const float* forward, float axis[3][3])
{
    const float len = std::sqrt(forward[0] * forward[0] + forward[1] * forward[1] + forward[2] * forward[2]);
    const float f[3] = {forward[0] / len, forward[1] / len, forward[2] / len};
    // left = up × forward, up = forward × left
    float left[3] = {-f[1], f[0], 0.0f};
    const float ll = std::sqrt(left[0] * left[0] + left[1] * left[1]);
    left[0] /= ll;
    left[1] /= ll;
    const float up[3] = {f[1] * left[2] - f[2] * left[1], f[2] * left[0] - f[0] * left[2],
                         f[0] * left[1] - f[1] * left[0]};
    std::memcpy(axis[0], f, sizeof(f));
    std::memcpy(axis[1], left, sizeof(left));
    std::memcpy(axis[2], up, sizeof(up));
}

// The objects through the rooms, each its own client object, linked into the cells where it stands; the
// view and the lights.
void Record(const refdef_s& played)
{
    XModel* soldier = Model("sample_yard_soldier");
    XModel* carbine = Model("sample_yard_carbine");
    XModel* gun = Model("sample_yard_turret");
    const uint16_t weaponBone = static_cast<uint16_t>(SL_FindString("tag_weapon_right", SCRIPTINSTANCE_SERVER));
    if (!weaponBone)
        Fail("the soldier's bone tag_weapon_right has no script string");
    std::mt19937 rng(512);
    std::uniform_real_distribution<float> inRoom(50.0f, ROOM - 50.0f);
    std::uniform_real_distribution<float> turn(0.0f, 360.0f);
    g_rec.recordedPoses.assign(SOLDIERS + GUNS, cpose_t{});
    for (int i = 0; i < SOLDIERS + GUNS; ++i)
    {
        const bool isSoldier = i < SOLDIERS;
        const int room = i % ROOMS;
        const int entnum = FIRST_ENTNUM + i;
        cpose_t& pose = g_rec.recordedPoses[static_cast<size_t>(i)];
        pose.eType = ET_GENERAL;
        pose.localClientNum = 0;
        pose.origin[0] = (room % COLUMNS) * ROOM + inRoom(rng);
        pose.origin[1] = (room / COLUMNS) * ROOM + inRoom(rng);
        pose.angles[1] = turn(rng);
        if (Com_GetClientDObj(entnum, 0))
            Fail("entity " + std::to_string(entnum) + " has a client object of the yard's already");
        DObjModel_s models[2] = {{isSoldier ? soldier : gun, 0, false}, {carbine, weaponBone, false}};
        DObj_s* obj = Com_ClientDObjCreate(models, isSoldier ? 2 : 1, nullptr, entnum, 0);
        R_LinkDObjEntity(0, entnum, pose.origin, DObjGetRadius(obj));
        RecordedObject o{obj, entnum, 0, {pose.origin[0], pose.origin[1], pose.origin[2] + 40.0f}};
        g_rec.objects.push_back(o);
    }
    g_rec.poses = g_rec.recordedPoses;

    // From the hall's west end down its length, a little down.
    refdef_s& r = g_rec.refdef;
    r = played;
    const float eye[3] = {20.0f, 600.0f, 180.0f};
    const float forward[3] = {1.0f, 0.1f, -0.15f};
    std::memcpy(r.vieworg, eye, sizeof(eye));
    std::memcpy(r.viewOffset, eye, sizeof(eye));
    Axis(forward, r.viewaxis);
    // The client game poses its objects relative to its own view's offset, as the scene's is set from it.
    cgArray->refdef = r;

    g_rec.lights = {
        {false, {300.0f, 650.0f, 120.0f}, {}, 300.0f, {1.0f, 0.8f, 0.6f}},
        {false, {800.0f, 500.0f, 120.0f}, {}, 350.0f, {0.6f, 0.7f, 1.0f}},
        {false, {1300.0f, 900.0f, 100.0f}, {}, 250.0f, {1.0f, 0.3f, 0.2f}},
        {true, {600.0f, 700.0f, 190.0f}, {0.0f, 0.0f, -1.0f}, 240.0f, {1.0f, 1.0f, 0.9f}},
    };
}

// The scene of the frame as the client game and the effects make it: the adds in their recorded order.
void AddScene()
{
    CL_ResetSkeletonCache(0);
    R_ClearScene(0);
    R_SetLodOrigin(&g_rec.refdef);
    std::copy(g_rec.recordedPoses.begin(), g_rec.recordedPoses.end(), g_rec.poses.begin());
    for (size_t i = 0; i < g_rec.objects.size(); ++i)
    {
        const RecordedObject& o = g_rec.objects[i];
        R_AddDObjToScene(o.obj, &g_rec.poses[i], o.entnum, o.renderFlags, o.lightingOrigin, 0.0f, 0.0f, 0.0f, 0.0f,
                         -1);
    }
    for (const RecordedLight& l : g_rec.lights)
    {
        if (l.spot)
            R_AddSpotLightToScene(l.origin, l.dir, l.radius, l.color[0], l.color[1], l.color[2]);
        else
            R_AddOmniLightToScene(l.origin, l.radius, l.color[0], l.color[1], l.color[2], false);
    }
}

// The view's parameters as R_RenderScene sets them up before it generates the draw surfaces.
struct ViewSetUp
{
    GfxViewParms* viewParmsDraw;
    GfxSceneParms sceneParms;
};

ViewSetUp SetUpView(const refdef_s* refdef)
{
    ViewSetUp v{};
    std::memcpy(rg.viewOrg, refdef->vieworg, sizeof(rg.viewOrg));
    std::memcpy(rg.viewDir, refdef->viewaxis[0], sizeof(rg.viewDir));
    v.viewParmsDraw = R_AllocViewParms();
    R_SetViewParmsForScene(refdef, v.viewParmsDraw);
    R_SetSceneParms(refdef, &v.sceneParms);
    R_CorrectLodScale(refdef);
    R_WorldLod_FrameUpdate(scene->def.floatTime, v.viewParmsDraw->origin, refdef->localClientNum);
    frontEndDataOut->hideMatureContent = refdef->hideMatureContent;
    frontEndDataOut->splitscreenUsesFullFrameBuffer = refdef->splitscreenUsesFullFrameBuffer;
    frontEndDataOut->splitscreen = refdef->splitscreen;
    return v;
}

// What a frame's view drew, read before the frame is issued.
struct FrameCounts
{
    int sceneObjects = 0;
    int sceneModels = 0;
    int objectsVisible = 0;
    int staticModelsVisible = 0;
    int cellsVisible = 0;
    int lightsDrawn = 0;
    unsigned int lists[3] = {};
    // The frame's draw surfaces by surface type, and the static-model instances their records draw.
    int worldKeys = 0;
    int staticModelKeys = 0;
    int staticModelsDrawn = 0;
    int rigidKeys = 0;
    int skinnedKeys = 0;
    std::vector<GfxDrawSurf> drawSurfs;
};

FrameCounts Counts()
{
    FrameCounts c;
    c.sceneObjects = scene->sceneDObjCount;
    c.sceneModels = scene->sceneModelCount;
    for (int i = 0; i < scene->sceneDObjCount; ++i)
        c.objectsVisible += scene->sceneDObjVisData[0][i] & 1;
    for (int i = 0; i < scene->sceneModelCount; ++i)
        c.objectsVisible += scene->sceneModelVisData[0][i] & 1;
    const GfxWorld* world = rgp.world;
    for (unsigned int i = 0; i < world->dpvs.smodelCount; ++i)
        c.staticModelsVisible += world->dpvs.smodelVisData[0][i] != 0;
    for (int cell = 0; cell < world->dpvsPlanes.cellCount; ++cell)
        c.cellsVisible += (dpvsGlob.cellVisibleBits[cell >> 5] >> (cell & 31)) & 1;
    c.lightsDrawn = scene->visibleLightCount;
    const GfxViewInfo& view = frontEndDataOut->viewInfo[frontEndDataOut->viewInfoIndex];
    c.lists[0] = view.litInfo.drawSurfCount;
    c.lists[1] = view.decalInfo.drawSurfCount;
    c.lists[2] = view.emissiveInfo.drawSurfCount;
    c.drawSurfs.assign(frontEndDataOut->drawSurfs, frontEndDataOut->drawSurfs + frontEndDataOut->drawSurfCount);
    for (GfxDrawSurf key : c.drawSurfs)
    {
        switch (R_DrawSurfSurfType(key))
        {
        case SF_TRIANGLES:
            ++c.worldKeys;
            break;
        case SF_STATICMODEL_RIGID:
        {
            ++c.staticModelKeys;
            // The key's records: a header (the count of instances and the level of detail), the surface's
            // index in the frame's table of surfaces and the instance numbers two a word, until a header of 0.
            const uint32_t* w = frontEndDataOut->primDrawSurfsBuf + R_DrawSurfObjectId(key);
            for (uint32_t header = *w; header; header = *w)
            {
                const uint32_t n = header & 0x0FFFFFFF;
                c.staticModelsDrawn += static_cast<int>(n);
                w += 2 + (n + 1) / 2;
            }
            break;
        }
        case SF_XMODEL_RIGID:
            ++c.rigidKeys;
            break;
        case SF_XMODEL_SKINNED:
            ++c.skinnedKeys;
            break;
        default:
            break;
        }
    }
    return c;
}

enum class Timed
{
    GENERATION, // R_GenerateSortedDrawSurfs alone
    SCENE,      // R_ClearScene to the end of R_RenderScene
};

// One frame of the recording; the seconds of what is timed, and the frame's counts when asked for.
double Frame(Timed timed, FrameCounts* counts = nullptr)
{
    using Clock = std::chrono::steady_clock;
    R_BeginFrame();
    Clock::time_point start, end;
    if (timed == Timed::GENERATION)
    {
        AddScene();
        ViewSetUp v = SetUpView(&g_rec.refdef);
        const GfxViewParms* viewParmsDpvs = v.viewParmsDraw;
        start = Clock::now();
        R_GenerateSortedDrawSurfs(&v.sceneParms, viewParmsDpvs, v.viewParmsDraw, FRAME_TIME);
        end = Clock::now();
    }
    else
    {
        start = Clock::now();
        AddScene();
        R_RenderScene(&g_rec.refdef, FRAME_TIME);
        end = Clock::now();
    }
    if (counts)
        *counts = Counts();
    R_EndFrame();
    R_IssueRenderCommands(~0u);
    return std::chrono::duration<double>(end - start).count();
}

void RunFrames(benchmark::State& state, Timed timed)
{
    for (auto _ : state)
        state.SetIterationTime(Frame(timed));
}

// ---- starting up ------------------------------------------------------------------------------------------

// The yard played until its client game has drawn some frames of its own.
void PlayYard()
{
    bench::ExecuteCommand("devmap sample_yard\n");
    int drawn = 0;
    for (int frame = 0; frame < 2000 && drawn < 10; ++frame)
    {
        bench::MainLoopFrame();
        if (clientUIActives[0].connectionState == CA_ACTIVE && cgArray && cgArray->nextSnap)
            ++drawn;
    }
    if (drawn < 10 || !rgp.world)
        Fail("the yard level's client game did not start drawing");
}

// The busy world, made known to the database and made current by the world load.
std::unique_ptr<GWB_World> LoadRooms()
{
    std::vector<XModel*> models;
    for (const auto& kind : STATIC_MODELS)
        models.push_back(Model(kind.name));
    std::unique_ptr<GWB_World> built = BuildRooms(models);
    // The world's records stay the builder's; the database knows the world by its name, as a zone's.
    DB_AddXAsset(ASSET_TYPE_GFXWORLD, {.gfxWorld = &built->world});
    R_LoadWorld(WORLD_NAME, nullptr, 0);
    if (!rgp.world || rgp.world->dpvs.smodelCount != ROOMS * STATIC_MODELS_A_ROOM ||
        rgp.world->dpvsPlanes.cellCount != ROOMS)
        Fail("the busy world is not the current world");
    return built;
}

bool Busy(const FrameCounts& c)
{
    const unsigned int listed = c.lists[0] + c.lists[1] + c.lists[2];
    std::printf("the recorded scene: %d scene objects and %d scene models added, %d of them visible; %d of %u "
                "static models visible in %d of %d cells; %d dynamic lights drawn\n",
                c.sceneObjects, c.sceneModels, c.objectsVisible, c.staticModelsVisible,
                rgp.world->dpvs.smodelCount, c.cellsVisible, rgp.world->dpvsPlanes.cellCount, c.lightsDrawn);
    std::printf("  %u lit, %u decal and %u emissive draw surfaces: %d of world surfaces, %d of static models "
                "(drawing %d instances), %d rigid and %d skinned of the objects\n",
                c.lists[0], c.lists[1], c.lists[2], c.worldKeys, c.staticModelKeys, c.staticModelsDrawn,
                c.rigidKeys, c.skinnedKeys);
    std::printf("  (the yard's view: half-angle tangents %g across and %g up, far plane %g, 0 for none)\n",
                g_rec.refdef.tanHalfFovX, g_rec.refdef.tanHalfFovY, R_GetFarPlaneDist());
    const bool busy = c.sceneObjects == SOLDIERS && c.sceneModels == GUNS && c.objectsVisible >= 200 &&
                      c.staticModelsVisible >= 500 && c.staticModelsDrawn == c.staticModelsVisible &&
                      c.cellsVisible >= 32 && c.lightsDrawn >= 1 && listed >= 600 && c.worldKeys >= 100 &&
                      c.rigidKeys >= 128 && c.skinnedKeys >= 64;
    if (!busy)
        std::printf("the scene is not busy enough to time: every add taken, at least 200 objects and 500 static "
                    "models visible in 32 cells and every visible static model drawn, a dynamic light drawn, "
                    "and at least 600 draw surfaces, 100 of them of world surfaces, 128 rigid and 64 skinned of "
                    "objects, are wanted\n");
    return busy;
}

bool SameSurfaces(const char* what, const FrameCounts& a, const FrameCounts& b)
{
    if (a.drawSurfs == b.drawSurfs)
        return true;
    std::printf("%s: the frames' draw surfaces differ (%zu and %zu)\n", what, a.drawSurfs.size(),
                b.drawSurfs.size());
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    bench::LevelDisc disc;
    bench::StartEngine(disc, argv[0]);
    PlayYard();
    const refdef_s played = cgArray->refdef;
    const std::unique_ptr<GWB_World> rooms = LoadRooms();
    Record(played);

    // The first frames see everything for the first time; then the objects are skinned ahead as a played
    // frame skins those seen the frame before, and that is the pose kept for the replay.
    for (int i = 0; i < 3; ++i)
        Frame(Timed::SCENE);
    for (size_t i = 0; i < g_rec.poses.size(); ++i)
        g_rec.recordedPoses[i].cullIn = g_rec.poses[i].cullIn;
    FrameCounts first, again, whole;
    Frame(Timed::GENERATION, &first);
    Frame(Timed::GENERATION, &again);
    Frame(Timed::SCENE, &whole);
    if (!Busy(first) || !SameSurfaces("replayed", first, again) ||
        !SameSurfaces("generation alone and the whole scene", first, whole))
        return 1;

    benchmark::RegisterBenchmark("BM_GenerateSortedDrawSurfs",
                                 [](benchmark::State& s) { RunFrames(s, Timed::GENERATION); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SceneOfTheFrame", [](benchmark::State& s) { RunFrames(s, Timed::SCENE); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    char budget[64];
    std::snprintf(budget, sizeof(budget), "within %.1f ms", FRAME_BUDGET_MS);
    std::printf("\nmilliseconds a frame, against the frame's %.1f ms at 30 frames a second (no peer: nothing "
                "else builds these draw surfaces):\n",
                FRAME_BUDGET_MS);
    bench::PrintSpread("R_GenerateSortedDrawSurfs", reporter.Time("BM_GenerateSortedDrawSurfs"), budget);
    bench::PrintSpread("scene: clear, adds, R_RenderScene", reporter.Time("BM_SceneOfTheFrame"), budget);
    benchmark::Shutdown();
    return 0;
}
