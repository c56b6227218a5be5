// The renderer's entry points that the engine core reaches.
#pragma once

struct dvar_s;
struct Material;

struct vidConfig_t
{
    unsigned int sceneWidth;
    unsigned int sceneHeight;
    unsigned int displayWidth;
    unsigned int displayHeight;
    float displayFrequency;
    int isWideScreen;
    int isHiDef;
    int isFullscreen;
    float aspectRatioWindow;
    float aspectRatioScenePixel;
    float aspectRatioDisplayPixel; // width over height of one display pixel
    unsigned int maxTextureSize;
    unsigned int maxTextureMaps;
    bool deviceSupportsGamma;
};

extern vidConfig_t vidConfig;
extern const dvar_s* r_vsync; // null until the renderer registers it

void R_InitThreads();
void R_InitOnce();
int R_IsHiDef();
int R_IsWideScreen();
void R_SetEndTime(int endTime);
void R_WaitEndTime();
// The render thread keeps the screen alive between an open and its close; opens nest.
void R_BeginRemoteScreenUpdate();
void R_EndRemoteScreenUpdate();
int R_PopRemoteScreenUpdate(); // how many nested remote screen updates were open
// The frame's brackets and the hand-over of its command lists (all bits set: every list).
void R_BeginFrame();
void R_EndFrame();
void R_IssueRenderCommands(unsigned int type);
void R_FoliageBeginFrame();
void R_FoliageEndFrame();
void R_SyncRenderThread();
void R_WaitWorkerCmds();
void R_ComErrorCleanup();
void R_Shutdown(int destroyWindow);
void R_Cinematic_AllocateMemory();
void R_Cinematic_UpdateFrame();
// Movies: requests, queries and the frame drawn over the display.
void R_Cinematic_SetNextPlayback(const char* name, unsigned int playbackFlags);
void R_Cinematic_UnsetNextPlayback();
void R_Cinematic_StopPlayback();
// Requests a movie with playback flags and a volume of 0..1; the movie thread opens it at the next update.
void R_Cinematic_StartPlayback(const char* name, unsigned int playbackFlags, float volume);
// Whether a next movie of a sequence is queued, and requesting it.
bool R_Cinematic_IsNextReady();
void R_Cinematic_StartNextPlayback();
bool R_Cinematic_IsFinished();
bool R_Cinematic_IsPending();
// The name of the movie most recently requested; empty after a stop.
const char* R_Cinematic_GetCurrentCinematicName();
// Queues the movie's current frame over the display, letterboxed.
void R_Cinematic_DrawStretchPic_Letterboxed(int localClientNum = 0);
Material* Material_RegisterHandle(const char* name, int imageTrack);
// The pixels of the image of the first entry of the material's texture table and, in bytes, how many
// there are; null (and 0) for a null material or one without an image.
const unsigned char* Material_FirstImagePixels(const Material* material, int* bytes);
void R_AddCmdDrawStretchPic(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                            const float* color, Material* material);
bool R_Cinematic_IsStarted();
// Whether the playing movie's read buffer ran nearly empty on this update.
bool R_Cinematic_IsUnderrun();
void R_Cinematic_FreeMemory();
// The texture-stream and geometry-stream memory of a level, set up once it has loaded.
void R_StreamAlloc_InitMemory();
void R_GeomStreamAllocateMemory();

// ---- the scene commands the client queues (its 2-D commands are the draw log's, render/r_draw2d.h) ----

void R_UpdateTeamColors(const float* allies, const float* axis);
struct refdef_s;
// Renders the frame's one 3-D view into the frame's view record and sorted draw surfaces.
void R_RenderScene(const refdef_s* refdef, int frameTime);
struct MemoryFile;
// The fog state's part of the main save state, written or read as the memory file is set up.
void R_ArchiveFogState(MemoryFile* memFile);

void R_Cinematic_EnableSound(bool enable);

struct XModel;
// The model asset of that name from the loaded zones (the database's default model for a name none holds).
XModel* R_RegisterModel(const char* name);
// The precache's allocators: hunk memory, living until the level's hunk is cleared.
void* Hunk_AllocXModelPrecache(int size);
void* Hunk_AllocXModelPrecacheColl(int size);

// Where a model is drawn: a rotation quaternion (x, y, z, w), an origin and a uniform scale.
struct GfxPlacement
{
    float quat[4];
    float origin[3];
};

struct GfxScaledPlacement
{
    GfxPlacement base;
    float scale;
};

// True when the point is less than cutoff in front of some plane of local client 0's camera, or that
// client is not active.
bool R_CullPoint(const float* point, float cutoff);

// Adds a model to the scene of the frame; the lighting handle is shared by every caller that passes it.
void R_FilterXModelIntoScene(const XModel* model, const GfxScaledPlacement* placement,
                             unsigned short renderFxFlags, unsigned short* cachedLightingHandle);

#ifdef BRANDVELL_TEST_HOOKS
// Until models load, tests answer model registration.
extern XModel* (*r_registerModelHook)(const char* name);
#endif

// Tells the water simulation of a bullet's impact; there is no water simulation on this platform.
void R_WaterSimulationNotifyBullet(const float* pos);

// The client's scene for a new level or server restart; and an entity no longer linked into the
// scene's world.
void R_InitSceneData(int localClientNum);
void R_UnlinkEntity(int localClientNum, int entnum);

// Level settings the server publishes: fog, sun, cull distance, material sort keys, water.
void Material_ChangeSortKey(Material* material, unsigned char sortKey);
void R_SwitchFog(int fogvar, int startTime, int transitionTime);
void R_SetFogFromServer(float start, unsigned char r, unsigned char g, unsigned char b, float density,
                        float heightDensity, float baseHeight);
void R_SetCullDist(float dist);
void R_ResetSunLightOverride();
void R_SetSunLightOverride(const float* sunColor);
void R_ResetSunDirectionOverride();
void R_SetSunDirectionOverride(const float* sunDir);
void R_LerpSunDirectionOverride(const float* from, const float* to, int lerpBeginTime, int lerpEndTime);
void R_WaterSimulationNotifyExplosionEx(const float* position, int n, float f);
