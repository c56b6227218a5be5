// The world fire grid. It runs for local client 0 on the client game's clock; its damage reaches the
// server of the same process.
#include "bgame/bg_fire.h"

#include "bgame/bg_wind.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_local.h"
#include "client/client.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "core/q_shared.h"
#include "effects/effects.h"
#include "effects/fx_wind.h"
#include "game/g_fire.h"
#include "render/r_foliage.h"
#include "sound/sound.h"

#include <cmath>
#include <cstring>

// Set near the end of BG_InitFire and cleared by BG_ShutdownFire; BG_UpdateFire does nothing while
// it is false.
bool gFireInited;
int gLastBurnParticleSpawnTime;
// One bit map per cell, stored row after row with gFireBurnMapStride cells to a row. Null means
// there is no fire map, and no terrain can be lit.
_FM_BURNSAMPLE* gFireBurnMap;
// For each cell of the world's burnable area, the index into comWorld.burnableCells, or
// FIRE_CELL_FREE where there is none. Null when the area is empty.
uint32_t* gBurnCellPotentialLookup;
unsigned int gFireBurnPotentialMapNumCells;
// The lowest and highest cell numbers of the burn map, both included, held as whole numbers in
// floats.
float gFireCellMinOffset[2];
float gFireCellMaxOffset[2];
float gFireCellLookupOrigin[2];
unsigned int gFireBurnMapStride;
unsigned int gFireBurnMapNumCells;
// A fixed pool of burning samples. A slot is free when its index is FIRE_CELL_FREE; its other
// fields then mean nothing.
_fm_activecell gFireActiveCells[FIRE_ACTIVE_CELLS];
centity_s* g_FireSoundEnts[FIRE_SOUND_LOCAL_CLIENTS][FIRE_SOUND_SLOTS];
// The playing sound of each slot, or -1 when the slot is silent.
int g_FireSoundIds[FIRE_SOUND_LOCAL_CLIENTS][FIRE_SOUND_SLOTS];

#ifdef BRANDVELL_TEST_HOOKS
// When set, this replaces the ground trace for everything in the fire code that looks for ground.
int (*bg_fireGroundHook)(const float* start, const float* end, int surfaceMask, float* hit);
#endif

namespace
{
constexpr unsigned short kFireFlags = 0x1000;
constexpr int kTickInterval = 33;
constexpr int kContentsMask = 0x831;
constexpr int kSurfaceTypeMask = 0x01F00000;
constexpr int kGroundSurfaceMask = 0x00A00000;
constexpr int kMeansOfDeathBurned = 17;
// The shortest pause in milliseconds between two wall effects, counted over all walls together.
constexpr int kWallEffectInterval = 500;
// Each generation of fire spreads less readily than the one before: 0.2, then 0.17, then 0.1445.
constexpr float kSpreadDecay = 0.85f;

constexpr float SOUND_PLAYBACK_DISTANCE = 128.0f;
constexpr float SOUND_PLAYBACK_HEIGHT = 16.0f;
constexpr float MAX_DISTANCE = 500.0f;
// The density at which a direction reaches full volume: a density of 1 plays at 0.25, and 4 or
// more at 1.
constexpr float MAGIC_DIVISOR = 4.0f;
constexpr int ALIAS_COUNT = 4;
const char* const kFireSoundAliases[ALIAS_COUNT] = {"fire_manager_0", "fire_manager_1", "fire_manager_2",
                                                    "fire_manager_3"};
// A loop quieter than this is silent (the 32-bit float 1.52879e-05).
constexpr float kSilentAttenuation = 1.52879e-05f;

const dvar_s* fire_stage1_burn_time;
const dvar_s* fire_stage2_burn_time;
const dvar_s* fire_stage3_burn_time;
const dvar_s* fire_spread_probability;
const dvar_s* fire_world_damage;
const dvar_s* fire_world_damage_rate;
const dvar_s* fire_world_damage_duration;

const FxEffectDef* g_FM_fx_effect[8];
const FxEffectDef* g_FM_fx_wall_effect[2];

// Not reset by the level's own clock: a level change resets it (a stale time would block every tick).
int s_nextTickTime;

// Rows forward, left, up.
const float kFireAxis[3][3] = {{0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};

// The neighbours of one sample step named by the bits of a spread set, from 0x01 upwards.
const float kNeighbourOffsets[8][2] = {{-24, -24}, {0, -24},  {24, -24}, {-24, 0},
                                       {24, 0},    {-24, 24}, {0, 24},   {24, 24}};

// The clock of the first local client, or 0 before the client game has its state.
int Now()
{
    return cgArray ? cgArray->time : 0;
}

int TracePointDown(const float* start, const float* end, int surfaceMask, float* hit)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (bg_fireGroundHook)
        return bg_fireGroundHook(start, end, surfaceMask, hit);
#endif
    return CM_TracePointDown(start, end, kContentsMask, surfaceMask, hit, nullptr);
}

// A row of 16 samples is two bytes, the smallest x in the highest bit. Sample (10, 3) is byte 3 *
// 2 + 1 = 7, mask 0x80 >> 2 = 0x20. SetBurned, UnBurn and the sync loop rely on the same layout.
bool SampleBit(const unsigned char* map, unsigned int bx, unsigned int by)
{
    return (map[by * 2 + bx / 8] & (0x80 >> (bx % 8))) != 0;
}

// A point's cell coordinate clamped into [lo, hi]; a coordinate that is no number lands on lo.
float ClampCell(float world, float lo, float hi)
{
    const float cell = world / FIRE_CELL_SIZE;
    if (!(cell >= lo))
        return lo;
    return cell > hi ? hi : cell;
}

// A cell of the burn map and one of its samples; bx and by run from 0 to 15.
struct SampleRef
{
    uint32_t cell;
    uint8_t bx;
    uint8_t by;
};

// Subtracting the minimum first makes the coordinate non-negative, so the cast to int rounds down.
// With a minimum of -10, cell coordinate -6.6 becomes 3.4: column 3 and, with 16 samples to a
// cell, sample 6. A null burn map has to be ruled out by the caller.
SampleRef FindBurnSample(const float* pos)
{
    const float cx = ClampCell(pos[0], gFireCellMinOffset[0], gFireCellMaxOffset[0]) - gFireCellMinOffset[0];
    const float cy = ClampCell(pos[1], gFireCellMinOffset[1], gFireCellMaxOffset[1]) - gFireCellMinOffset[1];
    const int column = static_cast<int>(cx);
    const int row = static_cast<int>(cy);
    SampleRef ref;
    ref.cell = static_cast<uint32_t>(column) + static_cast<uint32_t>(row) * gFireBurnMapStride;
    ref.bx = static_cast<uint8_t>(static_cast<int>(FIRE_SAMPLES_PER_CELL * (cx - column)) & 15);
    ref.by = static_cast<uint8_t>(static_cast<int>(FIRE_SAMPLES_PER_CELL * (cy - row)) & 15);
    return ref;
}

// Half of the three stage times together, 1500 with the default values. It can be 0, so a caller
// must check before using it as a divisor.
int HalfStageTimes()
{
    return (fire_stage1_burn_time->current.integer + fire_stage2_burn_time->current.integer +
            fire_stage3_burn_time->current.integer) /
           2;
}

void PlayFireEffect(const FxEffectDef* effect, const float* pos)
{
    if (CL_IsLocalClientActive(0))
        FX_PlayOrientedEffect(0, effect, Now(), pos, kFireAxis);
}

// The neighbours the wind pushes a fire towards.
int SpreadSet(const float* wind)
{
    // A wind no longer than about 1.73 units counts as calm, and the fire may go to all eight
    // neighbours.
    if (wind[0] * wind[0] + wind[1] * wind[1] + wind[2] * wind[2] <= 3.0f)
        return 0xFF;
    const float d = wind[1]; // the wind's dot product with (0, 1, 0); not normalised
    const bool east = wind[0] >= 0.0f;
    if (d > 0.67f)
        return 0x07;
    if (d > 0.33f)
        return east ? 0x16 : 0x0B;
    // 0x94 is bits 2, 4 and 7, the three neighbours with x + 24; 0x29 is bits 0, 3 and 5, the
    // three with x - 24.
    if (d > -0.33f)
        return east ? 0x94 : 0x29;
    if (d > -0.66f)
        return east ? 0xD0 : 0x68;
    return 0xE0;
}

// One roll decides for the whole set of neighbours. BG_UpdateFire calls this once in a fire's
// life, when its first stage ends.
void Spread(int record)
{
    const _fm_activecell& fire = gFireActiveCells[record];
    float wind[3];
    BG_GetVariantWindVector(record % WIND_VARIANT_COUNT, wind);
    // The roll runs from 0 to 100 and must not exceed the probability in percent: at 0.2 the 21
    // values from 0 to 20 let the fire spread.
    const int r = G_rand() % 101;
    if (static_cast<float>(r) > 100.0f * fire.spreadProbability)
        return;
    const int set = SpreadSet(wind);
    const float origin[3] = {fire.pos[0], fire.pos[1], fire.pos[2]};
    // For a probability of up to 1 the product stays below 1, so BG_SetFireToTerrain does not
    // mistake it for the 1.0 that asks for the default.
    const float spread = kSpreadDecay * fire.spreadProbability;
    for (int bit = 0; bit < 8; ++bit)
    {
        if (!(set & (1 << bit)))
            continue;
        float point[3] = {origin[0] + kNeighbourOffsets[bit][0], origin[1] + kNeighbourOffsets[bit][1],
                          origin[2]};
        // The burnable test needs only x and y and spares a trace for ground that cannot burn.
        // GetCellHeight then moves the point onto the ground before it is lit.
        if (IsBurnable(point) && GetCellHeight(point, 100.0f))
            BG_SetFireToTerrain(0, point, 1.0f, spread, nullptr, 0, TERRAIN_FIRE_SOURCE_OTHER);
    }
}

// The highest byte goes first, whatever the machine's own order: 0x01020304 is written as 01 02 03
// 04. ReadU32 is the inverse.
void WriteU32(MemoryFile* memFile, uint32_t value)
{
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    MemFile_WriteData(memFile, 4, bytes);
}

uint32_t ReadU32(const unsigned char* bytes)
{
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

void PutU32(unsigned char* bytes, uint32_t value)
{
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
}

// Copying the bytes avoids reading a float through an integer pointer, which the language does not
// allow.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The layout is position at 0, time at 12, cell at 16, spread probability at 20, then sample x,
// sample y, stage and a zero byte, 28 bytes in all. DecodeRecord reads the same offsets, so the
// two must change together.
void EncodeRecord(const _fm_activecell& fire, unsigned char* out)
{
    for (int k = 0; k < 3; ++k)
        PutU32(out + 4 * k, FloatBits(fire.pos[k]));
    PutU32(out + 12, static_cast<uint32_t>(fire.time));
    PutU32(out + 16, fire.index);
    PutU32(out + 20, FloatBits(fire.spreadProbability));
    out[24] = fire.x;
    out[25] = fire.y;
    out[26] = fire.stage;
    out[27] = 0;
}

// A record is trusted only when it names a cell of this level, a sample of a cell and a stage.
bool DecodeRecord(const unsigned char* in, _fm_activecell* fire)
{
    // All fields are filled in before the checks, so the caller can print a record that was
    // refused.
    for (int k = 0; k < 3; ++k)
        fire->pos[k] = BitsFloat(ReadU32(in + 4 * k));
    fire->time = static_cast<int>(ReadU32(in + 12));
    fire->index = ReadU32(in + 16);
    fire->spreadProbability = BitsFloat(ReadU32(in + 20));
    fire->x = in[24];
    fire->y = in[25];
    fire->stage = in[26];
    // A free slot passes whatever its other fields hold, since nothing reads them until the slot
    // is filled again.
    if (fire->index == FIRE_CELL_FREE)
        return true;
    // The cell is later used as a direct index into the burn map by the bit functions, which do
    // not check it.
    return fire->index < gFireBurnMapNumCells && fire->x < FIRE_SAMPLES_PER_CELL &&
           fire->y < FIRE_SAMPLES_PER_CELL && fire->stage <= 3;
}
} // namespace

// Lighting and updating a fire read these pointers without a null check, so the registration has
// to come first.
void BG_Flame_RegisterDvars()
{
    fire_stage1_burn_time =
        Dvar_RegisterInt("fire_stage1_burn_time", 3000, 0, 60000, kFireFlags,
                         "the duration in ms that the smoldering pre burn phase will last");
    fire_stage2_burn_time = Dvar_RegisterInt("fire_stage2_burn_time", 0, 0, 60000, kFireFlags,
                                             "the duration in ms that the active burn phase will last");
    fire_stage3_burn_time =
        Dvar_RegisterInt("fire_stage3_burn_time", 0, 0, 60000, kFireFlags,
                         "the duration in ms that the smoldering post burn phase will last");
    fire_spread_probability =
        Dvar_RegisterFloat("fire_spread_probability", 0.2f, 0.0f, 1.0f, kFireFlags,
                           "the probability that the fire will spread (rerolled each time tick)");
    fire_world_damage =
        Dvar_RegisterInt("fire_world_damage", 5, 0, 10000, kFireFlags,
                         "the amount of damage to apply from a damage volume caused by world fire");
    fire_world_damage_rate =
        Dvar_RegisterFloat("fire_world_damage_rate", 1.0f, 0.0f, 100.0f, kFireFlags,
                           "the number of seconds interval over which wolrd fire damage is applied");
    fire_world_damage_duration =
        Dvar_RegisterFloat("fire_world_damage_duration", 5.0f, 0.0f, 100.0f, kFireFlags,
                           "the number of seconds over which world fire damage is applied");
}

// Once the fire is running, a further call only resets the wall effect's pause. The first call
// loads the effects, allocates the burn map and the burnable lookup, and ends in a full reset.
void BG_InitFire()
{
    gLastBurnParticleSpawnTime = 0;
    if (gFireInited)
        return;
    s_nextTickTime = 0;
    for (int i = 0; i < 8; ++i)
        g_FM_fx_effect[i] = FX_Register(va("misc/fx_fire_manager%i", i + 1));
    for (const FxEffectDef*& wall : g_FM_fx_wall_effect)
        wall = FX_Register("misc/fx_fire_fthrow_vert_short");

    float mins[3];
    float maxs[3];
    CM_GetWorldBounds(mins, maxs);
    float minX = mins[0] / FIRE_CELL_SIZE;
    float minY = mins[1] / FIRE_CELL_SIZE;
    float maxX = maxs[0] / FIRE_CELL_SIZE;
    float maxY = maxs[1] / FIRE_CELL_SIZE;
    while (FIRE_SAMPLE_MAP_BYTES * (maxX - minX + 1.0f) * (maxY - minY + 1.0f) > FIRE_BURN_MAP_MAX_BYTES)
    {
        Com_PrintWarning(16,
                         "WARNING!  Map too large for complete burn map coverage.  reducing burn map size\n");
        // Each pass takes one cell off both ends of the longer axis, so the map shrinks around its
        // middle. Positions outside it are later clamped to its edge by FindBurnSample.
        if (maxX - minX > maxY - minY)
        {
            minX += 1.0f;
            maxX -= 1.0f;
        }
        else
        {
            minY += 1.0f;
            maxY -= 1.0f;
        }
    }
    gFireCellLookupOrigin[0] = FIRE_CELL_SIZE * minX;
    gFireCellLookupOrigin[1] = FIRE_CELL_SIZE * minY;
    // Rounding down rather than towards zero keeps negative cells right: -6.6 belongs to cell -7.
    gFireCellMinOffset[0] = std::floor(minX);
    gFireCellMinOffset[1] = std::floor(minY);
    gFireCellMaxOffset[0] = std::floor(maxX);
    gFireCellMaxOffset[1] = std::floor(maxY);
    // Both end cells count, hence the 1: cells -7 to 4 make 12 columns.
    gFireBurnMapStride = static_cast<unsigned int>(gFireCellMaxOffset[0] - gFireCellMinOffset[0] + 1.0f);
    gFireBurnMapNumCells =
        gFireBurnMapStride * static_cast<unsigned int>(gFireCellMaxOffset[1] - gFireCellMinOffset[1] + 1.0f);
    gFireBurnMap = static_cast<_FM_BURNSAMPLE*>(
        Hunk_AllocLowInternal(static_cast<int>(gFireBurnMapNumCells * sizeof(_FM_BURNSAMPLE))));

    const ComBurnableHeader& header = comWorld.burnableHeader;
    // Unlike in the burn map, the maximum is not included: minx -3 and maxx 5 give 8 columns, -3
    // to 4.
    const int columns = header.maxx - header.minx;
    const int rows = header.maxy - header.miny;
    gBurnCellPotentialLookup = nullptr;
    gFireBurnPotentialMapNumCells = 0;
    if (columns > 0 && rows > 0)
    {
        gFireBurnPotentialMapNumCells = static_cast<unsigned int>(columns) * static_cast<unsigned int>(rows);
        gBurnCellPotentialLookup = static_cast<uint32_t*>(
            Hunk_AllocLowInternal(static_cast<int>(gFireBurnPotentialMapNumCells * sizeof(uint32_t))));
        // The list of burnable cells may leave gaps, so each entry starts as empty.
        for (unsigned int i = 0; i < gFireBurnPotentialMapNumCells; ++i)
            gBurnCellPotentialLookup[i] = FIRE_CELL_FREE;
        // A cell on the maximum edge (or outside the area) has no entry of its own and is left out.
        for (unsigned int i = 0; i < comWorld.numBurnableCells; ++i)
        {
            const ComBurnableCell& cell = comWorld.burnableCells[i];
            const int column = cell.x - header.minx;
            const int row = cell.y - header.miny;
            // If two cells share a place, the later one in the list wins.
            if (column >= 0 && column < columns && row >= 0 && row < rows)
                gBurnCellPotentialLookup[column + row * columns] = i;
        }
    }
    // Only a start that got this far counts: an error above (an effect that cannot be registered, a hunk
    // that is full) leaves the fire to start again.
    gFireInited = true;
    // BG_ResetFire calls back into BG_InitFire. With gFireInited already set that call returns at
    // once; set any later, the two would call each other without end.
    BG_ResetFire();
}

// Puts out all fires and forgets all burned samples. The sync then finds an empty map, so it only
// clears the visible burn marks.
void BG_ResetFire()
{
    BG_InitFire();
    std::memset(gFireBurnMap, 0, gFireBurnMapNumCells * sizeof(_FM_BURNSAMPLE));
    for (_fm_activecell& fire : gFireActiveCells)
        fire.index = FIRE_CELL_FREE;
    Sync_VisualBurn_To_FM_State();
}

// Drops the pointers without freeing the hunk memory here. With the cell counts at 0 the loops
// over the maps do nothing, and the next BG_InitFire allocates anew and empties the fire slots.
void BG_ShutdownFire()
{
    gFireInited = false;
    gFireBurnMap = nullptr;
    gFireBurnMapNumCells = 0;
    gBurnCellPotentialLookup = nullptr;
    gFireBurnPotentialMapNumCells = 0;
    gLastBurnParticleSpawnTime = 0;
    s_nextTickTime = 0;
}

// Tells whether the level's data lets the sample under pos burn; whether it has burned already is
// a separate question for IsBurned.
bool IsBurnable(const float* pos)
{
    if (!gBurnCellPotentialLookup)
        return false;
    const ComBurnableHeader& header = comWorld.burnableHeader;
    const float cx = ClampCell(pos[0], static_cast<float>(header.minx), static_cast<float>(header.maxx)) -
                     static_cast<float>(header.minx);
    const float cy = ClampCell(pos[1], static_cast<float>(header.miny), static_cast<float>(header.maxy)) -
                     static_cast<float>(header.miny);
    const int column = static_cast<int>(cx);
    const int row = static_cast<int>(cy);
    const int columns = header.maxx - header.minx;
    const int rows = header.maxy - header.miny;
    // The maximum edge has no entry of its own: nothing burns there.
    if (column >= columns || row >= rows)
        return false;
    const uint32_t entry = gBurnCellPotentialLookup[column + row * columns];
    // The lookup dates from BG_InitFire while comWorld is read as it is now, so the index is
    // checked against the current count.
    if (entry == FIRE_CELL_FREE || entry >= comWorld.numBurnableCells)
        return false;
    const int bx = static_cast<int>(FIRE_SAMPLES_PER_CELL * (cx - column)) & 15;
    const int by = static_cast<int>(FIRE_SAMPLES_PER_CELL * (cy - row)) & 15;
    // The cell's data is read as a bit map from the address of state onwards, in the layout of the
    // burn map.
    return SampleBit(&comWorld.burnableCells[entry].data->state, bx, by);
}

// Like SetBurned and UnBurn, this checks neither the map nor the indices; they must come from
// FindBurnSample with the map allocated.
bool IsBurned(uint32_t cell, uint8_t bx, uint8_t by)
{
    return SampleBit(gFireBurnMap[cell].active, bx, by);
}

void SetBurned(uint32_t cell, uint8_t bx, uint8_t by)
{
    gFireBurnMap[cell].active[by * 2 + bx / 8] |= static_cast<unsigned char>(0x80 >> (bx % 8));
}

void UnBurn(uint32_t cell, uint8_t bx, uint8_t by)
{
    gFireBurnMap[cell].active[by * 2 + bx / 8] &= static_cast<unsigned char>(~(0x80 >> (bx % 8)));
}

// A burned sample stays marked after its fire has ended, so only the pool can tell whether it is
// still burning. Free slots hold FIRE_CELL_FREE and match no real cell.
bool IsActiveBurn(uint32_t cell, uint8_t bx, uint8_t by)
{
    for (const _fm_activecell& fire : gFireActiveCells)
    {
        if (fire.index == cell && fire.x == bx && fire.y == by)
            return true;
    }
    return false;
}

// Looks for ground from range above pos to range below it. On a hit pos moves to the ground; on a
// miss it is left alone.
bool GetCellHeight(float* pos, float range)
{
    const float start[3] = {pos[0], pos[1], pos[2] + range};
    const float end[3] = {pos[0], pos[1], pos[2] - range};
    float hit[3];
    if (!TracePointDown(start, end, kGroundSurfaceMask, hit))
        return false;
    pos[0] = hit[0];
    pos[1] = hit[1];
    pos[2] = hit[2];
    return true;
}

void DoTimedBurnDamage(const float* pos, int ignored)
{
    // Damage and bad places belong to the server, so without one running in this process there is
    // nothing to do.
    if (!com_sv_running || !com_sv_running->current.enabled)
        return;
    TimedRadiusDamage(pos, 24.0f, fire_world_damage->current.integer, fire_world_damage_rate->current.value,
                      fire_world_damage_duration->current.value, kMeansOfDeathBurned, -1);
    const float start[3] = {pos[0], pos[1], pos[2] + 100.0f};
    const float end[3] = {pos[0], pos[1], pos[2] - 100.0f};
    float hit[3];
    // The bad place is laid on the ground found within 100 units above or below the fire, and is
    // left out when the trace misses.
    if (TracePointDown(start, end, kSurfaceTypeMask, hit))
    {
        const badplace_arc_t arc = {{hit[0], hit[1], hit[2]}, 96.0f, 36.0f, 0.0f, 360.0f};
        Path_MakeReallyBadPlace(0, 7000, 0xE, &arc);
    }
}

// Lights the sample under pos and returns 1 if it was not burned before. When all slots are taken
// the sample is still marked and the effect still plays, but the fire neither deals damage nor
// spreads. A repeated call on a burned sample returns 0, which keeps one fire to a sample.
int BG_SetFireToTerrain(int localClientNum, const float* pos, float ignored, float spread, int* models,
                        int modelCount, TerrainFireSource source)
{
    if (localClientNum > 0 || !gFireBurnMap)
        return 0;
    const SampleRef sample = FindBurnSample(pos);
    // The foliage is told before the burned test, so plants over ground that has burned already
    // are still reached.
    R_FoliageNotifyBurn(pos, source == TERRAIN_FIRE_SOURCE_FLAME_STREAM ? 60.0f : 24.0f, models, modelCount,
                        false);
    const int half = HalfStageTimes();
    const int draw = G_rand();
    // The random delay keeps fires lit together from changing stage together: the default times
    // give 0 to 1499 ms. The check on half prevents a division by zero.
    const int delay = half > 0 ? draw % half : 0;
    if (IsBurned(sample.cell, sample.bx, sample.by))
        return 0;
    SetBurned(sample.cell, sample.bx, sample.by);

    const FxEffectDef* effect = g_FM_fx_effect[G_rand() % 8];
    if (!effect)
        return 0;
    PlayFireEffect(effect, pos);
    TerrainScorch(pos, false);

    for (_fm_activecell& fire : gFireActiveCells)
    {
        if (fire.index != FIRE_CELL_FREE)
            continue;
        fire.stage = 0;
        fire.pos[0] = pos[0];
        fire.pos[1] = pos[1];
        fire.pos[2] = pos[2];
        fire.index = sample.cell;
        fire.time = Now() + delay;
        // Exactly 1.0 stands for the default probability; any other value is kept as given.
        fire.spreadProbability = spread == 1.0f ? fire_spread_probability->current.value : spread;
        fire.x = sample.bx;
        fire.y = sample.by;
        DoTimedBurnDamage(pos, 0);
        break;
    }
    return 1;
}

// Moves each fire on by at most one stage per tick. With the default times, a fire lit at 10000
// with a delay of 500 enters stage 1 after 10500 and spreads after 13500. Its last two stages last
// 0 ms, yet still take a tick each before the slot is freed.
void BG_UpdateFire(int localClientNum)
{
    if (localClientNum > 0 || !gFireInited)
        return;
    const int now = Now();
    if (now < s_nextTickTime)
        return;
    // Counted from the current time, so a long frame causes one tick and not a burst of late ones.
    s_nextTickTime = now + kTickInterval;
    for (int i = 0; i < FIRE_ACTIVE_CELLS; ++i)
    {
        _fm_activecell& fire = gFireActiveCells[i];
        // Spread may fill a later slot during this same loop. Such a fire's time is not before
        // now, so it waits for a later tick.
        if (fire.index == FIRE_CELL_FREE || now <= fire.time)
            continue;
        switch (fire.stage)
        {
        case 0:
            // Adding to the old time instead of to now keeps the stage lengths from growing by the
            // lateness of each tick.
            fire.time += fire_stage1_burn_time->current.integer;
            fire.stage = 1;
            break;
        case 1:
            fire.time += fire_stage2_burn_time->current.integer;
            Spread(i);
            fire.stage = 2;
            break;
        case 2:
            fire.time += fire_stage3_burn_time->current.integer;
            fire.stage = 3;
            break;
        default:
            fire.index = FIRE_CELL_FREE; // the sample stays burned
            break;
        }
    }
}

// Makes the sample under pos ready to burn again. One that is still burning keeps its mark, since
// clearing it would let a second fire start on the same sample.
void BG_UnburnTerrain(const float* pos, float radius)
{
    if (!gFireBurnMap)
        return;
    const SampleRef sample = FindBurnSample(pos);
    if (IsBurned(sample.cell, sample.bx, sample.by) && !IsActiveBurn(sample.cell, sample.bx, sample.by))
        UnBurn(sample.cell, sample.bx, sample.by);
}

void BG_SetFireToWall(const float* pos)
{
    const FxEffectDef* effect = g_FM_fx_wall_effect[G_rand() % 2];
    const int now = Now();
    // A difference of exactly 500 ms is still too soon; 501 is the first that passes.
    if (now - gLastBurnParticleSpawnTime <= kWallEffectInterval)
        return;
    gLastBurnParticleSpawnTime = now;
    if (effect)
        PlayFireEffect(effect, pos);
}

void SetTerrainScorchInitialState()
{
    R_VertexStream2_Clear();
}

void TerrainScorch(const float* pos, bool instant) {}

void BG_RenderFire(int localClientNum) {}

// Rebuilds the visible burn marks from the burn map: everything is cleared first, then each burned
// sample is applied again. Without a map the cell count is 0, so the loop and its division by the
// stride do not run.
void Sync_VisualBurn_To_FM_State()
{
    SetTerrainScorchInitialState();
    R_FoliageSetInitialBurnState();
    for (unsigned int n = 0; n < gFireBurnMapNumCells; ++n)
    {
        const unsigned int column = n % gFireBurnMapStride;
        const unsigned int row = n / gFireBurnMapStride;
        // Bytes in order are rows in order, each row's samples from the smallest x; most bytes are 0.
        for (unsigned int b = 0; b < FIRE_SAMPLE_MAP_BYTES; ++b)
        {
            const unsigned int bits = gFireBurnMap[n].active[b];
            if (!bits)
                continue;
            const unsigned int by = b / 2;
            // An odd byte holds the right half of its row: byte 7 is row 3, samples 8 to 15, and
            // its bit 0x20 is sample 10.
            for (unsigned int bx = (b % 2) * 8; bx < (b % 2) * 8 + 8; ++bx)
            {
                if (!(bits & (0x80u >> (bx % 8))))
                    continue;
                float point[3] = {gFireCellLookupOrigin[0] + FIRE_CELL_SIZE * column + FIRE_SAMPLE_SIZE * bx,
                                  gFireCellLookupOrigin[1] + FIRE_CELL_SIZE * row + FIRE_SAMPLE_SIZE * by,
                                  0.0f};
                // The burn map stores no heights, so the ground is searched from 1000 above to
                // 1000 below height 0. A sample without ground in that range gets no mark.
                if (GetCellHeight(point, 1000.0f))
                {
                    R_FoliageNotifyBurn(point, 24.0f, nullptr, 0, true);
                    TerrainScorch(point, true);
                }
            }
        }
    }
}

// Writes the cell count, the burn map and then all slots, free ones included, so the block's size
// depends on the count alone. Without a map the count of 0 is the whole block.
void BG_SaveFlameSystem(MemoryFile* memFile)
{
    const uint32_t count = gFireBurnMap ? gFireBurnMapNumCells : 0;
    WriteU32(memFile, count);
    if (!count)
        return;
    // The sample bit maps are bytes already, one after another; the records go out in one piece.
    MemFile_WriteData(memFile, static_cast<int>(count * sizeof(_FM_BURNSAMPLE)), gFireBurnMap);
    unsigned char records[FIRE_ACTIVE_CELLS * FIRE_ACTIVE_RECORD_BYTES];
    for (int i = 0; i < FIRE_ACTIVE_CELLS; ++i)
        EncodeRecord(gFireActiveCells[i], records + i * FIRE_ACTIVE_RECORD_BYTES);
    MemFile_WriteData(memFile, static_cast<int>(sizeof(records)), records);
}

// Reads in the order in which BG_SaveFlameSystem writes.
void BG_LoadFlameSystem(MemoryFile* memFile)
{
    unsigned char word[4];
    MemFile_ReadData(memFile, 4, word);
    const uint32_t count = ReadU32(word);
    // A level saved before its fire map was made stored no cells, and none are made for it here.
    if (!count && !gFireBurnMap)
        return;
    if (!gFireBurnMap)
        BG_InitFire();
    // The count also fixes how many bytes follow, so a different one would put the rest of the
    // block out of step.
    if (count != gFireBurnMapNumCells)
        Com_Error(ERR_DROP, "Fire manager:  Load Game cell count doesn't match level cell count");
    MemFile_ReadData(memFile, static_cast<int>(gFireBurnMapNumCells * sizeof(_FM_BURNSAMPLE)), gFireBurnMap);
    // The records replace the burning fires only once every one of them has been checked.
    unsigned char records[FIRE_ACTIVE_CELLS * FIRE_ACTIVE_RECORD_BYTES];
    MemFile_ReadData(memFile, static_cast<int>(sizeof(records)), records);
    _fm_activecell loaded[FIRE_ACTIVE_CELLS];
    for (int i = 0; i < FIRE_ACTIVE_CELLS; ++i)
    {
        if (!DecodeRecord(records + i * FIRE_ACTIVE_RECORD_BYTES, &loaded[i]))
        {
            Com_Printf(16, "active fire %i: cell %u, sample (%u, %u), stage %u\n", i, loaded[i].index,
                       loaded[i].x, loaded[i].y, loaded[i].stage);
            Com_Error(ERR_DROP, "Fire manager:  Load Game active fire record is corrupt");
        }
    }
    std::memcpy(gFireActiveCells, loaded, sizeof(loaded));
    // The marks still show the state before the load, so they are rebuilt from the map just read.
    Sync_VisualBurn_To_FM_State();
}

// ---- the ambient fire sounds of the local client ------------------------------------------------------

namespace
{
float SOUND_DIRECTIONS[FIRE_SOUND_SLOTS][3];
bool s_soundDirectionsSet;

// Fills the table on first use: eight unit vectors 45 degrees apart, with s about 0.7071 so the
// diagonals have length 1 too. They are fixed to the world, not to the view.
const float (*SoundDirections())[3]
{
    if (!s_soundDirectionsSet)
    {
        const float s = 1.0f / std::sqrt(2.0f);
        const float directions[FIRE_SOUND_SLOTS][3] = {{s, s, 0},   {1, 0, 0},  {s, -s, 0}, {0, -1, 0},
                                                       {-s, -s, 0}, {-1, 0, 0}, {-s, s, 0}, {0, 1, 0}};
        std::memcpy(SOUND_DIRECTIONS, directions, sizeof(directions));
        s_soundDirectionsSet = true;
    }
    return SOUND_DIRECTIONS;
}

// Sums up how much fire lies in each of the eight directions. A fire 250 units away along +x has
// weight (1 - 0.5) squared = 0.25: slot 1 gets 0.25, its neighbours 0 and 2 about 0.177 each, the
// others nothing.
void FireDensity(const float* listener, float* density)
{
    const float(*directions)[3] = SoundDirections();
    for (int j = 0; j < FIRE_SOUND_SLOTS; ++j)
        density[j] = 0.0f;
    for (const _fm_activecell& fire : gFireActiveCells)
    {
        if (fire.index == FIRE_CELL_FREE)
            continue;
        float to[3] = {fire.pos[0] - listener[0], fire.pos[1] - listener[1], fire.pos[2] - listener[2]};
        float distance = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
        // Written as a negation so that a distance that is not a number is skipped too.
        if (!(distance <= MAX_DISTANCE))
            continue;
        // A fire exactly at the listener has no direction. Dividing by 1 keeps the vector at zero,
        // so it adds nothing to any slot.
        const float divisor = distance == 0.0f ? 1.0f : distance;
        for (float& c : to)
            c /= divisor;
        float near = 1.0f - std::fmin(std::fmax(distance / MAX_DISTANCE, 0.0f), 1.0f);
        const float weight = near * near;
        for (int j = 0; j < FIRE_SOUND_SLOTS; ++j)
        {
            const float dot = to[0] * directions[j][0] + to[1] * directions[j][1] + to[2] * directions[j][2];
            if (dot >= 0.0f)
                density[j] += dot * weight;
        }
    }
}
} // namespace

// Forgets the entities and sounds of the client's slots, so CG_GenerateFireSounds spawns and
// starts them afresh.
void CG_InitClientFire(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= FIRE_SOUND_LOCAL_CLIENTS)
        return;
    for (int j = 0; j < FIRE_SOUND_SLOTS; ++j)
    {
        g_FireSoundEnts[localClientNum][j] = nullptr;
        g_FireSoundIds[localClientNum][j] = -1;
    }
    Sync_VisualBurn_To_FM_State();
}

// Keeps up to eight loops around the listener, one per direction, each as loud as the fire on that
// side. It adds the loops again on each call.
void CG_GenerateFireSounds(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= FIRE_SOUND_LOCAL_CLIENTS || !SND_AnyActiveListeners())
        return;
    if (!cgArray || !cgArray->nextSnap)
        return;
    const float* listener = cgArray->nextSnap->ps.origin;
    float density[FIRE_SOUND_SLOTS];
    FireDensity(listener, density);
    const float(*directions)[3] = SoundDirections();
    centity_s** ents = g_FireSoundEnts[localClientNum];
    int* ids = g_FireSoundIds[localClientNum];
    for (int j = 0; j < FIRE_SOUND_SLOTS; ++j)
    {
        // An entity is spawned once and then kept by its slot; if none is to be had, the slot
        // tries again on the next call.
        if (!ents[j])
        {
            ents[j] = CG_Spawn(localClientNum);
            if (!ents[j])
                continue;
        }
        // Noted now because the id is replaced further down, where a newly started sound needs
        // different handling.
        const bool playing = ids[j] != -1;
        const float attenuation = std::fmin(std::fmax(density[j] / MAGIC_DIVISOR, 0.0f), 1.0f);
        if (attenuation < kSilentAttenuation)
        {
            if (!playing)
                continue;
            // Fading out: once the sound is silent its slot stops playing.
            if (SND_GetPlaybackAttenuation(ids[j]) < kSilentAttenuation)
            {
                ids[j] = -1;
                continue;
            }
        }
        float point[3];
        for (int k = 0; k < 3; ++k)
            point[k] = listener[k] + SOUND_PLAYBACK_DISTANCE * directions[j][k];
        // Without ground near the point the slot is passed over for this call, and its sound is
        // not renewed.
        if (!GetCellHeight(point, 100.0f))
            continue;
        point[2] += SOUND_PLAYBACK_HEIGHT;
        for (int k = 0; k < 3; ++k)
            ents[j]->pose.origin[k] = point[k];
        // With four names for eight slots, opposite directions such as 1 and 5 share a sound.
        ids[j] = CG_AddFakeEntityLoopSoundByName(localClientNum, ents[j], kFireSoundAliases[j % ALIAS_COUNT]);
        if (!playing)
            SND_SetPlaybackAttenuationRate(ids[j], 0.0f);
        SND_SetPlaybackAttenuation(ids[j], attenuation);
        SND_SetPlaybackAttenuationRate(ids[j], 1.0f);
    }
}

// Stores entity numbers rather than pointers, with -1 for an empty slot. There is no count, so the
// numbers of clients and slots must match on loading.
void CG_SaveFlameSystem(MemoryFile* memFile)
{
    for (int lc = 0; lc < FIRE_SOUND_LOCAL_CLIENTS; ++lc)
    {
        for (const centity_s* cent : g_FireSoundEnts[lc])
            WriteU32(memFile, static_cast<uint32_t>(cent ? cent->nextState.number : -1));
    }
}

void CG_LoadFlameSystem(MemoryFile* memFile)
{
    // The slots change only once every number of the block names an entity.
    centity_s* loaded[FIRE_SOUND_LOCAL_CLIENTS][FIRE_SOUND_SLOTS];
    for (int lc = 0; lc < FIRE_SOUND_LOCAL_CLIENTS; ++lc)
    {
        for (int j = 0; j < FIRE_SOUND_SLOTS; ++j)
        {
            unsigned char word[4];
            MemFile_ReadData(memFile, 4, word);
            const int number = static_cast<int>(ReadU32(word));
            if (number == -1)
                loaded[lc][j] = nullptr;
            else if (number >= 0 && number < CG_MAX_ENTITIES)
                loaded[lc][j] = &cg_entitiesArray[lc][number];
            else if (number >= CG_MAX_ENTITIES && number < CG_MAX_ENTITIES + CG_MAX_FAKE_ENTITIES)
                loaded[lc][j] = &cg_fakeEntitiesArray[lc][number - CG_MAX_ENTITIES].cent;
            else
            {
                Com_Printf(16, "fire sound %i of local client %i: entity %i\n", j, lc, number);
                Com_Error(ERR_DROP, "Fire manager:  Load Game fire sound entity is corrupt");
            }
        }
    }
    for (int lc = 0; lc < FIRE_SOUND_LOCAL_CLIENTS; ++lc)
    {
        for (int j = 0; j < FIRE_SOUND_SLOTS; ++j)
        {
            g_FireSoundEnts[lc][j] = loaded[lc][j];
            // The sounds of the saved game are not playing in this one.
            g_FireSoundIds[lc][j] = -1;
        }
    }
}
