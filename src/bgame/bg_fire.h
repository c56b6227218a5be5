// The world fire grid: which ground samples have burned, the fires burning now with their stages and
// spreading with the wind, and the grid's block of the game save.
#pragma once

#include <cstdint>

struct MemoryFile;

constexpr int FIRE_CELL_SIZE = 384;
constexpr int FIRE_SAMPLES_PER_CELL = 16;
constexpr int FIRE_SAMPLE_SIZE = FIRE_CELL_SIZE / FIRE_SAMPLES_PER_CELL;
constexpr int FIRE_SAMPLE_MAP_BYTES = 32;
constexpr int FIRE_ACTIVE_CELLS = 256;
constexpr int FIRE_ACTIVE_RECORD_BYTES = 28;
constexpr int FIRE_BURN_MAP_MAX_BYTES = 1048576;
constexpr uint32_t FIRE_CELL_FREE = 0xFFFFFFFFu;
constexpr int FIRE_SOUND_SLOTS = 8;

struct _FM_BURNSAMPLE
{
    unsigned char active[FIRE_SAMPLE_MAP_BYTES]; // a sample bit map: set once the sample caught fire
};
static_assert(sizeof(_FM_BURNSAMPLE) == FIRE_SAMPLE_MAP_BYTES, "the burn map is saved as it lies");

struct _fm_activecell
{
    float pos[3];
    int time; // when the next stage is due
    uint32_t index;
    float spreadProbability;
    uint8_t x;
    uint8_t y;
    uint8_t stage; // 0 waiting, 1 smouldering, 2 burning, 3 smouldering after
};

enum TerrainFireSource
{
    TERRAIN_FIRE_SOURCE_OTHER = 0,
    TERRAIN_FIRE_SOURCE_FLAME_STREAM = 1,
};

extern bool gFireInited;
extern int gLastBurnParticleSpawnTime;
extern _FM_BURNSAMPLE* gFireBurnMap;
extern uint32_t* gBurnCellPotentialLookup;
extern unsigned int gFireBurnPotentialMapNumCells;
extern float gFireCellMinOffset[2];
extern float gFireCellMaxOffset[2];
extern float gFireCellLookupOrigin[2];
extern unsigned int gFireBurnMapStride;
extern unsigned int gFireBurnMapNumCells;
extern _fm_activecell gFireActiveCells[FIRE_ACTIVE_CELLS];

struct centity_s;
// The ambient fire loops of each local client (there is one), one per sound direction.
constexpr int FIRE_SOUND_LOCAL_CLIENTS = 1;
extern centity_s* g_FireSoundEnts[FIRE_SOUND_LOCAL_CLIENTS][FIRE_SOUND_SLOTS];
extern int g_FireSoundIds[FIRE_SOUND_LOCAL_CLIENTS][FIRE_SOUND_SLOTS];

void BG_Flame_RegisterDvars();
void BG_InitFire();
void BG_ResetFire();
void BG_ShutdownFire();
void BG_UpdateFire(int localClientNum);
int BG_SetFireToTerrain(int localClientNum, const float* pos, float ignored, float spread, int* models,
                        int modelCount, TerrainFireSource source);
void BG_SetFireToWall(const float* pos);
void BG_UnburnTerrain(const float* pos, float radius);
bool IsBurnable(const float* pos);
bool IsBurned(uint32_t cell, uint8_t bx, uint8_t by);
void SetBurned(uint32_t cell, uint8_t bx, uint8_t by);
void UnBurn(uint32_t cell, uint8_t bx, uint8_t by);
bool IsActiveBurn(uint32_t cell, uint8_t bx, uint8_t by);
bool GetCellHeight(float* pos, float range);
void DoTimedBurnDamage(const float* pos, int ignored);
void Sync_VisualBurn_To_FM_State();
void SetTerrainScorchInitialState();
void TerrainScorch(const float* pos, bool instant);
void BG_RenderFire(int localClientNum);

void BG_SaveFlameSystem(MemoryFile* memFile);
void BG_LoadFlameSystem(MemoryFile* memFile);

void CG_InitClientFire(int localClientNum);
void CG_GenerateFireSounds(int localClientNum);
void CG_SaveFlameSystem(MemoryFile* memFile);
void CG_LoadFlameSystem(MemoryFile* memFile);

#ifdef BRANDVELL_TEST_HOOKS
// Until a clip map is loaded the ground probes find nothing; tests may answer them here (the result and
// hit point as CM_TracePointDown gives them).
extern int (*bg_fireGroundHook)(const float* start, const float* end, int surfaceMask, float* hit);
#endif
