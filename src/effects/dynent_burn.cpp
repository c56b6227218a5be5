// Burning props: a fire trail bolted to each, charring as it burns, a push into motion after a moment,
// and the fire going out after a few seconds, sooner when many burn at once.
#include "effects/fx_dynent.h"

#include "cgame/cg_local.h"
#include "client/cl_main.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/q_math.h"
#include "core/surface_types.h"
#include "effects/fx_system.h"
#include "game_physics/phys_object.h"

#include <algorithm>
#include <cmath>

namespace
{
struct DynEnt_BurnData
{
    uint16_t id;     // absolute id
    unsigned int fx; // unique handle of its fire
};

DynEnt_BurnData gDynEntBurnData[DYNENT_MAX_BURNING];
int gNumBurningDynEnts;
const FxEffectDef* s_fireTrailFx;

constexpr int DYNENT_FULL_CHAR_MS = 5000;
constexpr int DYNENT_MAX_BURN_MS = 30000;
// A burning prop that has no body gets one when fire is set again below this health: it has been
// burned enough to fall apart from its rest.
constexpr int DYNENT_RELIGHT_MOVE_HEALTH = -50;
// Past the full char, more than this many fires at once put out the oldest that reach it.
constexpr int DYNENT_CROWDED_BURNING = 4;
constexpr int DYNENT_BURN_OUT_MS = 20000;
constexpr float DYNENT_FLAME_PUSH_SPEED = 50.0f;

const FxEffectDef* FireTrailFx()
{
    if (!s_fireTrailFx)
        s_fireTrailFx = FX_Register("destructibles/fx_dest_fire_trail_sm");
    return s_fireTrailFx;
}

void KillFire(unsigned int handle)
{
    if (FxEffect* effect = UniqueHandleToEffect(0, handle))
        FX_ThroughWithEffect(0, effect, true);
}

// The last entry takes the freed place.
void RemoveEntry(int index)
{
    --gNumBurningDynEnts;
    gDynEntBurnData[index] = gDynEntBurnData[gNumBurningDynEnts];
}

void ClearBurningFlag(uint16_t absId)
{
    DynEnt_GetClientEntity(absId)->flags &= static_cast<uint16_t>(~DYNENT_CL_BURNING);
}
} // namespace

#ifdef BRANDVELL_TEST_HOOKS
void DynEnt_ForgetFireEffectForTest()
{
    s_fireTrailFx = nullptr;
}
#endif

unsigned int DynEntCl_PlayBoltedFX(const FxEffectDef* fx, uint16_t absDynEntId)
{
    COM_TRACE_CALL_ARGS("%p %d", static_cast<const void*>(fx), static_cast<int>(absDynEntId));
    if (!CL_IsLocalClientActive(0) || !cgArray)
        return 0;
    return FX_SpawnBoltedEffect_DynEnt(0, fx, cgArray[0].time, absDynEntId);
}

void DynEntCl_SetBurning(uint16_t dynEntId, DynEntityDrawType drawType, bool burning)
{
    DynEntityClient* client = DynEnt_GetClientEntity(dynEntId, drawType);
    const uint16_t absId = DynEnt_GetClientAbsId(dynEntId, drawType);
    if (!burning)
    {
        // The entry moved into a freed place is not looked at again: an id is listed at most once.
        for (int i = 0; i < gNumBurningDynEnts; ++i)
        {
            if (gDynEntBurnData[i].id != absId)
                continue;
            const unsigned int fx = gDynEntBurnData[i].fx;
            RemoveEntry(i);
            KillFire(fx);
        }
        client->flags &= static_cast<uint16_t>(~DYNENT_CL_BURNING);
        return;
    }

    if (client->flags & DYNENT_CL_BURNING)
    {
        if (!client->physObjId && client->health < DYNENT_RELIGHT_MOVE_HEALTH)
            DynEntCl_CreatePhysObj(DynEnt_GetEntityDef(dynEntId, drawType), client,
                                   &DynEnt_GetClientPose(dynEntId, drawType)->pose);
        return;
    }
    if (client->physObjId && Phys_ObjUnderWater(client->physObjId))
        return;
    const unsigned int handle = DynEntCl_PlayBoltedFX(FireTrailFx(), absId);
    if (!UniqueHandleToEffect(0, handle))
        return;

    client->flags |= DYNENT_CL_BURNING;
    ++dynEnt_runCounts.fires;
    if (gNumBurningDynEnts < DYNENT_MAX_BURNING)
    {
        gDynEntBurnData[gNumBurningDynEnts++] = {absId, handle};
        return;
    }
    // The oldest-listed fire makes room; its prop stops burning with it, or it could never be lit again.
    KillFire(gDynEntBurnData[0].fx);
    ClearBurningFlag(gDynEntBurnData[0].id);
    gDynEntBurnData[0] = {absId, handle};
}

void DynEnt_UpdateBurning()
{
    // An entry moved into a freed place is looked at in the next frame.
    for (int i = 0; i < gNumBurningDynEnts; ++i)
    {
        const DynEnt_BurnData entry = gDynEntBurnData[i];
        DynEntityClient* client = DynEnt_GetClientEntity(entry.id);
        FxEffect* effect = UniqueHandleToEffect(0, entry.fx);
        if (!effect)
        {
            RemoveEntry(i);
            ClearBurningFlag(entry.id);
            ++dynEnt_runCounts.firesOut;
            continue;
        }
        const int played = FX_GetEffectPlayedTime(effect);
        // A fixed delay per prop, so that props lit together do not all start to move together.
        const int offset = static_cast<int>((static_cast<unsigned int>(entry.id) * 54321u) % 5000u);
        const int sinceOffset = played - offset;
        if (sinceOffset >= 2001 && sinceOffset <= 2499 && !client->physObjId)
            DynEntCl_CreatePhysObj(DynEnt_GetEntityDef(entry.id), client,
                                   &DynEnt_GetClientPose(entry.id)->pose);
        if (played > client->burnTime && client->burnTime == 0)
            ++dynEnt_runCounts.charred;
        if (played > client->burnTime)
            client->burnTime = static_cast<uint16_t>(std::min(played, DYNENT_MAX_BURN_MS));
        if ((played > DYNENT_FULL_CHAR_MS && gNumBurningDynEnts > DYNENT_CROWDED_BURNING) ||
            played > DYNENT_BURN_OUT_MS)
        {
            FX_ThroughWithEffect(0, effect, true);
            RemoveEntry(i);
            ClearBurningFlag(entry.id);
            ++dynEnt_runCounts.firesOut;
        }
    }
}

void DynEnt_ResetBurning()
{
    gNumBurningDynEnts = 0;
}

void DynEntCl_SetBurnFrac(uint16_t dynEntId, DynEntityDrawType drawType, float frac)
{
    // Kept within what the record holds; a fraction that is not a number chars nothing.
    const float ms = static_cast<float>(DYNENT_FULL_CHAR_MS) * frac;
    const int burnTime =
        ms > 0.0f ? static_cast<int>(std::min(ms, static_cast<float>(DYNENT_MAX_BURN_MS))) : 0;
    DynEnt_GetClientEntity(dynEntId, drawType)->burnTime = static_cast<uint16_t>(burnTime);
}

float DynEntCl_GetBurnTime(uint16_t dynEntId, DynEntityDrawType drawType)
{
    const float frac = static_cast<float>(DynEnt_GetClientEntity(dynEntId, drawType)->burnTime) /
                       static_cast<float>(DYNENT_FULL_CHAR_MS);
    return std::clamp(frac, 0.0f, 1.0f);
}

void DynEntCl_FlameDamage(int localClientNum, uint16_t dynEntId, DynEntityDrawType drawType,
                          const float* hitPos, const float* hitVel, int damage)
{
    if (localClientNum != CL_GetFirstActiveLocalClient())
        return;
    const DynEntityDef* def = DynEnt_GetEntityDef(dynEntId, drawType);
    if (!Com_SurfaceBurns(DynEnt_GetSurfaceType(def)))
        return;
    DynEntCl_Damage(localClientNum, dynEntId, drawType, hitPos, hitVel, damage);
    DynEntCl_SetBurning(dynEntId, drawType, true);
    const DynEntityClient* client = DynEnt_GetClientEntity(dynEntId, drawType);
    if (!DynEnt_GetEntityProps(def->type)->usePhysics || !client->physObjId)
        return;
    const float speed = std::sqrt(hitVel[0] * hitVel[0] + hitVel[1] * hitVel[1] + hitVel[2] * hitVel[2]);
    if (speed <= 0.01f)
        return;
    const float dir[3] = {hitVel[0] / speed, hitVel[1] / speed, hitVel[2] / speed};
    Phys_ObjBulletImpact(client->physObjId, hitPos, dir, DYNENT_FLAME_PUSH_SPEED, 1.0f);
}
