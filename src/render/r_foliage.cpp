// The foliage's forces and squash state. Nothing here draws: the records are kept for the drawing of
// bent, flattened or charred foliage, and the entry points are cheap enough to call whatever the scene.
#include "render/r_foliage.h"

#include "anim/xmodel_trace.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/pmem.h"
#include "database/xasset.h"
#include "render/r_backend_data.h"
#include "render/r_dpvs.h"
#include "render/r_warning.h"
#include "render/r_world.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr FoliageShakeParams fsp_WeaponFiring = {1.5f, 50.0f, 6.0f, 20.0f, 20.0f};
constexpr FoliageShakeParams fsp_FlameThrower = {2.0f, 125.0f, 25.0f, 10.0f, 40.0f};
constexpr FoliageShakeParams fsp_GrenadeExplosion = {3.0f, 200.0f, 25.0f, 10.0f, 0.0f};

constexpr float grassForceRad = 32.0f;
constexpr float grassForceStrengthPlayerPos = 20.0f;
constexpr float grassForceVehicleRad = 100.0f;
constexpr float grassForceStrengthVehiclePos = 30.0f;
constexpr float grassForceProbeDist = 0.0f;
constexpr int forwardAxis = 0;

// Distance from the player's position, beyond a force's own radius, at which the force still
// counts. A character's force of radius 32 is kept within 282 units, a vehicle's of radius 100
// within 350.
constexpr float INSTANT_FORCE_REACH = 250.0f;
constexpr float SHAKE_FORCE_REACH = 350.0f;
constexpr float BURN_RISE_PER_SECOND = 0.1f;
constexpr float GRENADE_BOX_HALF_SIZE = 8.0f;
// Compared with a squared distance, so it stands for a reach of about 316 units.
constexpr float GRENADE_SQUASH_REACH_SQ = 100000.0f;
constexpr int MODEL_QUERY_MAX = 256;

constexpr int FOLIAGE_TECHNIQUE_FLAG = 0x20;

// Maps 0 to 1 onto 0 to 255 and clamps first, since a value outside that range would not fit the
// byte. The fraction is cut off, not rounded: 0.5 gives 127.
uint8_t SquashByte(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint8_t>(255.0f * clamped);
}

// Sized for the most models there can be, not for the world's own count, so the one block serves
// whichever world is loaded.
constexpr unsigned int FOLIAGE_MODEL_INFOS_BYTES = FOLIAGE_MODELS_MAX * sizeof(FoliageModelInfo);
static_assert(sizeof(FoliageModelInfo) == 1, "one squash byte per static model");

float DistanceSq(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// There are two records: the one at g_mainThreadFoliageInfo is being filled, and R_FoliageEndFrame
// switches to the other.
PerFrameFoliageInfo& CurrentRecord()
{
    return g_foliageInfo.perFrame[g_mainThreadFoliageInfo];
}

bool GrassPersistForceIsActive(const GrassPersistForce& force)
{
    return force.isActive;
}

void SetGrassPersistForceToActive(GrassPersistForce& force)
{
    force.isActive = true;
}

void SetGrassPersistForceToInactive(GrassPersistForce& force)
{
    force.isActive = false;
}

// Keeps a force for this frame only. It is dropped without notice before the first player position
// is known, when it lies too far from the player, or when the frame's list is full. Both sides of
// the distance test are squared, which spares a square root.
void AddInstantForce(const GrassForce& force)
{
    if (!g_foliageInfo.clientIsActive)
        return;
    const float reach = INSTANT_FORCE_REACH + force.radius;
    if (DistanceSq(g_foliageInfo.clientPlayerPos, force.worldPosition) > reach * reach)
        return;
    PerFrameFoliageInfo& record = CurrentRecord();
    if (record.numGrassInstantForces < FOLIAGE_INSTANT_FORCES)
        record.grassInstantForces[record.numGrassInstantForces++] = force;
}

// Starts a lasting force for a source, or renews the one it already has, so that each id holds at
// most one active slot. Strength is not set here: a new force begins at 0 and
// R_UpdateFoliageModels raises it.
void AddNearMuzzleShakeForce(uint32_t id, const float* forcePos, const float* forwardVector,
                             const FoliageShakeParams& params)
{
    if (!g_foliageInfo.clientIsActive)
        return;
    const float reach = SHAKE_FORCE_REACH + params.radius;
    if (DistanceSq(g_foliageInfo.clientPlayerPos, forcePos) > reach * reach)
        return;

    GrassPersistForce* slot = nullptr;
    bool renewed = false;
    for (GrassPersistForce& force : g_foliageInfo.persistantForces)
    {
        if (GrassPersistForceIsActive(force))
        {
            // The search goes on past a free slot, because the source's own force may lie further
            // along; stopping early would give the same id two slots. Without a match, the last
            // free slot seen is taken.
            if (force.id == id)
            {
                slot = &force;
                renewed = true;
                break;
            }
        }
        else
        {
            slot = &force;
        }
    }
    // All slots are active for other sources, so the new force is dropped and none is pushed out.
    if (!slot)
        return;

    if (renewed)
    {
        // A source that keeps firing holds its force up, or lifts a fading one back from where it is.
        if (slot->shakeForceState == MAINTAINING)
            slot->age = 0.0f;
        else if (slot->shakeForceState == DECAYING)
            slot->shakeForceState = GAINING;
    }
    else
    {
        slot->id = id;
        slot->age = 0.0f;
        slot->forceType = NEAR_MUZZLE_SHAKE;
        slot->strength = 0.0f;
        slot->trgForcePercent = 1.0f;
        slot->curForcePercent = 0.0f;
        slot->shakeForceState = GAINING;
        SetGrassPersistForceToActive(*slot);
        slot->maxStrength = params.strength;
        slot->radius = params.radius;
        slot->frequency = params.frequency;
        slot->maxAge = params.maxAge;
    }
    // A renewed force moves too, so it follows its source, but it keeps the radius, strength,
    // frequency and life it started with.
    for (int i = 0; i < 3; ++i)
        slot->worldPosition[i] = forcePos[i] + params.locForwardExtension * forwardVector[i];
}

// The list is a ring: after the last entry the next one goes to index 0, replacing whatever is
// there. The byte is turned back into a fraction, so 1 becomes about 0.004.
void AddToActiveModelList(int modelIndex, uint8_t squash)
{
    ActiveModel& entry = g_activeModelInfos[g_activeModelInfoIndex];
    entry.modelIndex = modelIndex;
    entry.curSquashValue = static_cast<float>(squash) / 255.0f;
    g_activeModelInfoIndex = (g_activeModelInfoIndex + 1) % FOLIAGE_ACTIVE_MODELS;
}

void FreeActiveModel(uint32_t entry)
{
    g_activeModelInfos[entry].modelIndex = -1;
}

// Adds up the squared gap on each axis between the centre and the box; an axis on which the centre
// lies between the sides adds nothing. For a box from 0 to 10 on each axis and a centre at (13, 5,
// 14) the gaps are 3, 0 and 4, so distSq is 25, and a radius of 5 just touches, which counts as
// overlap.
bool AABBOverlapsSphere(const float* mins, const float* maxs, float radiusSq, const float* center,
                        float& distSq)
{
    distSq = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float d = 0.0f;
        if (center[i] < mins[i])
            d = mins[i] - center[i];
        else if (center[i] > maxs[i])
            d = center[i] - maxs[i];
        distSq += d * d;
    }
    return distSq <= radiusSq;
}

void BurnModel(int modelIndex, bool instant)
{
    uint8_t& squash = g_modelInfos[modelIndex].squashAmountCur;
    if (instant)
    {
        squash = SQUASH_AMOUNT_TARGET;
        return;
    }
    // Any value but 0 means the model is already burning or squashed. Setting the byte to 1 below
    // marks it at once, so repeated slow burns do not add it to the active list twice.
    if (squash != 0)
        return;
    squash = 1;
    AddToActiveModelList(modelIndex, 1);
}

// Looks at the most detailed level only; one flagged technique on any of its surfaces is enough.
bool ModelIsFoliage(const XModel* model)
{
    XSurface* surfaces = nullptr;
    const int surfCount = XModelGetSurfaces(model, &surfaces, 0);
    Material** skins = XModelGetSkins(model, 0);
    if (!skins)
        return false;
    for (int s = 0; s < surfCount; ++s)
    {
        const Material* material = skins[s];
        if (!material || !material->techniqueSet)
            continue;
        for (const MaterialTechnique* technique : material->techniqueSet->techniques)
        {
            if (technique && (technique->flags & FOLIAGE_TECHNIQUE_FLAG))
                return true;
        }
    }
    return false;
}
} // namespace

const uint8_t SQUASH_AMOUNT_TARGET = SquashByte(0.5f);

ClientFoliageInfo g_foliageInfo;
int g_mainThreadFoliageInfo;
FoliageModelInfo* g_modelInfos;
uint32_t g_modelInfoCount;
// One bit per static model: model 37 is bit 5 of word 1.
uint32_t g_isFoliageModel[FOLIAGE_MODELS_MAX / 32];
ActiveModel g_activeModelInfos[FOLIAGE_ACTIVE_MODELS];
int g_activeModelInfoIndex;

// Must run before R_FoliageInitModels, which clears this block through the pointer.
void R_AllocFoliageModelInfos()
{
    g_modelInfos = static_cast<FoliageModelInfo*>(PMem_AllocNamed(
        FOLIAGE_MODEL_INFOS_BYTES, 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "g_modelInfos", TRACK_MISC));
}

void R_FoliageInitModels(const GfxWorld* world)
{
    COM_TRACE_CALL();
    // Entries left from an earlier world would write squash values to that world's model numbers,
    // so all are freed before the new count is set.
    for (ActiveModel& entry : g_activeModelInfos)
        entry = {-1, 0.0f};
    const unsigned int smodelCount = world->dpvs.smodelCount;
    // Models past the maximum have no squash byte. Code that takes a model number from outside
    // compares it with this count before using it.
    g_modelInfoCount = smodelCount < FOLIAGE_MODELS_MAX ? smodelCount : FOLIAGE_MODELS_MAX;
    Com_Printf(CON_CHANNEL_GFX, "\n");
    Com_Printf(CON_CHANNEL_GFX, "Foliage: --------------------------\n");
    Com_Printf(CON_CHANNEL_GFX, "Foliage: smodelCount = %d\n", static_cast<int>(smodelCount));
    Com_Printf(CON_CHANNEL_GFX, "Foliage: foliage model count = %d (max=%d)\n",
               static_cast<int>(g_modelInfoCount), FOLIAGE_MODELS_MAX);
    Com_Printf(CON_CHANNEL_GFX, "Foliage: sizeof(g_modelInfos) = %d, element size = %d\n",
               static_cast<int>(FOLIAGE_MODEL_INFOS_BYTES), static_cast<int>(sizeof(FoliageModelInfo)));
    Com_Printf(CON_CHANNEL_GFX, "Foliage: --------------------------\n\n");
    R_FoliageSetInitialBurnState();
    // Comes after the count is set, since the marking runs up to that count.
    R_MarkDynFoliageModels(world);
}

void R_FoliageShutdown()
{
    // With a count of 0, blast and burn notices find no model to change; the memory block itself
    // is kept.
    g_modelInfoCount = 0;
}

void R_FoliageSetInitialBurnState()
{
    // Clears the whole block, beyond the current count as well. The active list is not touched;
    // R_FoliageInitModels empties it beforehand.
    std::memset(g_modelInfos, 0, FOLIAGE_MODEL_INFOS_BYTES);
}

void R_MarkDynFoliageModels(const GfxWorld* world)
{
    std::memset(g_isFoliageModel, 0, sizeof(g_isFoliageModel));
    for (uint32_t i = 0; i < g_modelInfoCount; ++i)
    {
        const XModel* model = world->dpvs.smodelDrawInsts[i].model;
        if (model && ModelIsFoliage(model))
            g_isFoliageModel[i / 32] |= 1u << (i % 32);
    }
}

void R_FoliageBeginFrame()
{
    PerFrameFoliageInfo& record = CurrentRecord();
    // Only the lists gathered during the frame are emptied. The persistent list is rebuilt in full
    // by R_FoliageEndFrame.
    record.numGrassInstantForces = 0;
    record.numGrassWindForces = 0;
}

// Copies the active lasting forces into the frame's record and then switches records, so the
// finished one is not written again until the next switch. Strengths go out as
// R_UpdateFoliageModels last left them; a force started since then goes out with strength 0.
void R_FoliageEndFrame()
{
    PerFrameFoliageInfo& record = CurrentRecord();
    record.numGrassPersistantForces = 0;
    for (const GrassPersistForce& force : g_foliageInfo.persistantForces)
    {
        if (!GrassPersistForceIsActive(force))
            continue;
        GrassForce& out = record.grassPersistantForces[record.numGrassPersistantForces++];
        for (int i = 0; i < 3; ++i)
            out.worldPosition[i] = force.worldPosition[i];
        out.radius = force.radius;
        out.strength = force.strength;
        out.frequency = force.frequency;
    }
    g_mainThreadFoliageInfo = 1 - g_mainThreadFoliageInfo;
}

void R_UpdateFoliageModels(float dt)
{
    COM_TRACE_CALL();
    for (GrassPersistForce& force : g_foliageInfo.persistantForces)
    {
        if (!GrassPersistForceIsActive(force))
            continue;
        // It rises over the first fifth of its life, holds for three tenths and fades over the last half.
        switch (force.shakeForceState)
        {
        case GAINING:
            // With a maxAge of 10 and a target of 1, a step of 0.5 adds 0.25, so the rise takes 2,
            // the hold 3 and the fade 5.
            force.curForcePercent += dt * force.trgForcePercent / (0.2f * force.maxAge);
            if (force.curForcePercent > force.trgForcePercent)
            {
                force.curForcePercent = force.trgForcePercent;
                force.shakeForceState = MAINTAINING;
                // Age measures only the hold, so it starts again when the force reaches its
                // target.
                force.age = 0.0f;
            }
            break;
        case MAINTAINING:
            force.age += dt;
            if (force.age > 0.3f * force.maxAge)
                force.shakeForceState = DECAYING;
            break;
        case DECAYING:
            force.curForcePercent -= dt * force.trgForcePercent / (0.5f * force.maxAge);
            if (force.curForcePercent < 0.0f)
            {
                force.curForcePercent = 0.0f;
                SetGrassPersistForceToInactive(force);
            }
            break;
        }
        // Worked out after the state change, so a force that has just ended is left with strength
        // 0.
        force.strength = force.maxStrength * force.curForcePercent;
    }
    for (uint32_t e = 0; e < FOLIAGE_ACTIVE_MODELS; ++e)
    {
        ActiveModel& entry = g_activeModelInfos[e];
        if (entry.modelIndex == -1)
            continue;
        // From its starting 1/255 a model needs about five seconds to reach 0.5.
        const float value = entry.curSquashValue + BURN_RISE_PER_SECOND * dt;
        if (value >= 0.5f)
        {
            // Writes the exact target and frees the entry, so a finished model costs nothing in
            // later frames.
            g_modelInfos[entry.modelIndex].squashAmountCur = SQUASH_AMOUNT_TARGET;
            FreeActiveModel(e);
        }
        else
        {
            g_modelInfos[entry.modelIndex].squashAmountCur = SquashByte(value);
            // The running value is kept as a fraction because a frame's step can be smaller than
            // one byte step: at 0.016 seconds it is 0.0016, while 1/255 is about 0.0039. Read back
            // from the byte, the value would never rise.
            entry.curSquashValue = value;
        }
    }
}

void R_FoliageNotifyPlayerPosition(int localClientNum, const float* origin, const float (*axis)[3])
{
    COM_TRACE_CALL();
    // Only client 0 sets the position that distance tests use, and it does so before its own force
    // is added below. Other clients still add a force, measured from client 0.
    if (localClientNum == 0)
    {
        for (int i = 0; i < 3; ++i)
            g_foliageInfo.clientPlayerPos[i] = origin[i];
        g_foliageInfo.clientIsActive = true;
    }
    float dir[3] = {axis[forwardAxis][0], axis[forwardAxis][1], 0.0f};
    const float lengthSq = dir[0] * dir[0] + dir[1] * dir[1];
    // Looking straight up or down leaves no horizontal direction; the check avoids a division by
    // zero and keeps the direction at zero.
    if (lengthSq != 0.0f)
    {
        const float scale = 1.0f / std::sqrt(lengthSq);
        dir[0] *= scale;
        dir[1] *= scale;
    }
    GrassForce force{};
    // With grassForceProbeDist at 0, the force sits exactly at the player's origin whatever the
    // direction.
    for (int i = 0; i < 3; ++i)
        force.worldPosition[i] = origin[i] + grassForceProbeDist * dir[i];
    force.radius = grassForceRad;
    force.strength = grassForceStrengthPlayerPos;
    AddInstantForce(force);
}

void R_FoliageNotifyAICharacterPosition(const float* pos)
{
    COM_TRACE_CALL();
    AddInstantForce({{pos[0], pos[1], pos[2]}, grassForceRad, grassForceStrengthPlayerPos, 0.0f});
}

void R_FoliageNotifyVehiclePosition(const float* pos)
{
    AddInstantForce({{pos[0], pos[1], pos[2]}, grassForceVehicleRad, grassForceStrengthVehiclePos, 0.0f});
}

// Footsteps do not bend the grass on this platform.
void R_FoliageNotifyFootstep(int localClientNum, const float*) {}

// Wind has no distance test; it is only limited by the list's size. Height is discarded, and the
// radius is stored as its inverse square, so 20 becomes 0.0025. The radius must not be 0.
void R_FoliageSetGrassWindForces(int, const float* pos, float radius, float strength)
{
    PerFrameFoliageInfo& record = CurrentRecord();
    if (record.numGrassWindForces >= FOLIAGE_WIND_FORCES)
        return;
    record.grassWindForces[record.numGrassWindForces++] = {
        {pos[0], pos[1]}, 1.0f / (radius * radius), strength};
}

void R_FoliageNofityWeaponFiring(unsigned int id, const float* origin, const float axis[3][3],
                                 bool isFlamethrower)
{
    COM_TRACE_CALL_ARGS("%u %g %g %g %d", id, static_cast<double>(origin[0]), static_cast<double>(origin[1]),
                        static_cast<double>(origin[2]), static_cast<int>(isFlamethrower));
    // The first axis is the forward one, along which the force is pushed out from the origin. The
    // id ties repeated shots to one force.
    AddNearMuzzleShakeForce(id, origin, axis[0], isFlamethrower ? fsp_FlameThrower : fsp_WeaponFiring);
}

// Flattens marked foliage near the blast at once, with no slow rise, and then shakes the grass.
// The shake is added even when the world has no models.
void R_FoliageNotifyGrenadeExplosion(int localClientNum, const float* origin)
{
    COM_TRACE_CALL_ARGS("%d", localClientNum);
    if (g_modelInfoCount)
    {
        const float mins[3] = {origin[0] - GRENADE_BOX_HALF_SIZE, origin[1] - GRENADE_BOX_HALF_SIZE,
                               origin[2] - GRENADE_BOX_HALF_SIZE};
        const float maxs[3] = {origin[0] + GRENADE_BOX_HALF_SIZE, origin[1] + GRENADE_BOX_HALF_SIZE,
                               origin[2] + GRENADE_BOX_HALF_SIZE};
        int models[MODEL_QUERY_MAX];
        int count = 0;
        R_GetStaticModels(mins, maxs, models, count, MODEL_QUERY_MAX);
        for (int m = 0; m < count; ++m)
        {
            const int index = models[m];
            // The cast turns a negative number into a very large one, so this single test rejects
            // both ends.
            if (static_cast<uint32_t>(index) >= g_modelInfoCount)
                continue;
            if (!(g_isFoliageModel[index / 32] & (1u << (index % 32))))
                continue;
            const GfxStaticModelInst& inst = rgp.world->dpvs.smodelInsts[index];
            const float center[3] = {(inst.mins[0] + inst.maxs[0]) * 0.5f,
                                     (inst.mins[1] + inst.maxs[1]) * 0.5f,
                                     (inst.mins[2] + inst.maxs[2]) * 0.5f};
            // The box query finds models near the blast, but a large model's centre can be far
            // away; only those whose centre is within reach are squashed.
            if (DistanceSq(origin, center) < GRENADE_SQUASH_REACH_SQ)
                g_modelInfos[index].squashAmountCur = SQUASH_AMOUNT_TARGET;
        }
    }
    // Every grenade is the one source 0: a second blast while the first's force lives moves that force.
    const float noDirection[3] = {0.0f, 0.0f, 0.0f};
    AddNearMuzzleShakeForce(0, origin, noDirection, fsp_GrenadeExplosion);
}

void R_FoliageNotifyBurn(const float* loc, float radius, const int* smodels, int modelCount, bool instant)
{
    if (!rgp.world)
        return;
    const GfxWorld* world = rgp.world;
    // A given list is tested against the sphere here. Without a list, the models come from a box
    // query around the sphere, at most 256 of them, and get no further distance test.
    if (smodels)
    {
        const float radiusSq = radius * radius;
        for (int m = 0; m < modelCount; ++m)
        {
            const int index = smodels[m];
            if (index < 0 || static_cast<unsigned int>(index) >= world->dpvs.smodelCount)
                continue;
            // Numbers outside the world are skipped silently above; a number the world does have
            // but that lies past the foliage maximum is worth a warning.
            if (static_cast<uint32_t>(index) >= g_modelInfoCount)
            {
                R_WarnOncePerFrame(R_WARN_FOLIAGE_MODEL_RANGE);
                continue;
            }
            const GfxStaticModelInst& inst = world->dpvs.smodelInsts[index];
            float distSq = 0.0f;
            if (!AABBOverlapsSphere(inst.mins, inst.maxs, radiusSq, loc, distSq))
                continue;
            BurnModel(index, instant);
        }
        return;
    }
    const float mins[3] = {loc[0] - radius, loc[1] - radius, loc[2] - radius};
    const float maxs[3] = {loc[0] + radius, loc[1] + radius, loc[2] + radius};
    int models[MODEL_QUERY_MAX];
    int count = 0;
    R_GetStaticModels(mins, maxs, models, count, MODEL_QUERY_MAX);
    for (int m = 0; m < count; ++m)
    {
        if (static_cast<uint32_t>(models[m]) < g_modelInfoCount)
            BurnModel(models[m], instant);
    }
}
