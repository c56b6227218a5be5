// The client props' damage, impacts, explosions and burning, and their game-state block and client save,
// with the least behaviour until they are built: nothing is pushed, damaged or set alight, the game state
// carries no prop and the save holds none. The calls other work is checked by are recorded; the
// hit-location map already serves the ragdolls' bullet pushes.
#include "effects/fx_dynent.h"

#include "core/call_trace.h"
#include "game/g_local.h"
#include "script/scr_stringlist.h"

#include <iterator>

void DynEntCl_Damage(int, uint16_t, DynEntityDrawType, const float*, const float*, int) {}
void DynEntCl_DestroyEvent(int, uint16_t dynEntId, DynEntityDrawType drawType, const float* hitPos,
                           const float* hitDir)
{
    COM_TRACE_CALL_ARGS("%i %i %g %g %g %g %g %g", dynEntId, static_cast<int>(drawType), hitPos[0], hitPos[1],
                        hitPos[2], hitDir[0], hitDir[1], hitDir[2]);
}
void DynEntCl_MeleeEvent(int localClientNum, int entnum)
{
    COM_TRACE_CALL_ARGS("%d %d", localClientNum, entnum);
}
bool DynEntCl_DynEntImpactEvent(int localClientNum, int sourceEntityNum, const float*, const float* end,
                                int damage, bool isMelee)
{
    COM_TRACE_CALL_ARGS("%d %d %g %g %g %d %d", localClientNum, sourceEntityNum, static_cast<double>(end[0]),
                        static_cast<double>(end[1]), static_cast<double>(end[2]), damage,
                        static_cast<int>(isMelee));
    return false;
}
void DynEntCl_EntityImpactEvent(const trace_t*, int localClientNum, int sourceEntityNum, const float*,
                                const float*, bool isMelee)
{
    COM_TRACE_CALL_ARGS("%d %d %d", localClientNum, sourceEntityNum, static_cast<int>(isMelee));
}
void DynEntCl_ExplosionEvent(int localClientNum, bool cylinder, const float*, float innerRadius,
                             float outerRadius, const float*, float scale, int innerDamage, int outerDamage)
{
    COM_TRACE_CALL_ARGS("%d %d %g %g %g %d %d", localClientNum, static_cast<int>(cylinder),
                        static_cast<double>(innerRadius), static_cast<double>(outerRadius),
                        static_cast<double>(scale), innerDamage, outerDamage);
}
unsigned int DynEntCl_GetClosestEntities(DynEntityDrawType, const float*, const float*, const float*, uint16_t*,
                                         bool)
{
    return 0;
}
bool DynEntCl_CompareDynEntsForExplosion(const DynEntSortStruct& a, const DynEntSortStruct& b)
{
    return a.distSq < b.distSq;
}
void DynEntCl_PlayImpactEffects(int, int, int, const float*, const float*) {}
void DynEntCl_PlayEventFx(const FxEffectDef*, const float*, const float (*)[3]) {}
bool DynEntCl_EventNeedsProcessed(int, int)
{
    return false;
}

namespace
{
// By hit location, in its order; null: no bone.
const char* const kHitLocBones[] = {
    nullptr,        // HITLOC_NONE
    "j_head",       // HITLOC_HELMET
    "j_head",       // HITLOC_HEAD
    "j_neck",       // HITLOC_NECK
    "j_spineupper", // HITLOC_TORSO_UPR
    "j_spinelower", // HITLOC_TORSO_LWR
    "j_elbow_ri",   // HITLOC_R_ARM_UPR
    "j_elbow_le",   // HITLOC_L_ARM_UPR
    "j_wrist_ri",   // HITLOC_R_ARM_LWR
    "j_wrist_le",   // HITLOC_L_ARM_LWR
    "j_wrist_ri",   // HITLOC_R_HAND
    "j_wrist_le",   // HITLOC_L_HAND
    "j_knee_ri",    // HITLOC_R_LEG_UPR
    "j_knee_le",    // HITLOC_L_LEG_UPR
    "j_ankle_ri",   // HITLOC_R_LEG_LWR
    "j_ankle_le",   // HITLOC_L_LEG_LWR
    "j_ankle_ri",   // HITLOC_R_FOOT
    "j_ankle_le",   // HITLOC_L_FOOT
};
static_assert(std::size(kHitLocBones) == HITLOC_GUN, "one bone per hit location below the gun");
} // namespace

void MapHitLocationToRagdollBoneName(int hitLocation, unsigned int& boneName)
{
    if (hitLocation < 0 || hitLocation >= HITLOC_GUN || !kHitLocBones[hitLocation])
        boneName = 0;
    else
        boneName = SL_FindLowercaseString(kHitLocBones[hitLocation], SCRIPTINSTANCE_SERVER);
}

void DynEntCl_SetBurning(uint16_t, DynEntityDrawType, bool) {}
void DynEnt_UpdateBurning() {}
void DynEnt_ResetBurning() {}
void DynEntCl_SetBurnFrac(uint16_t, DynEntityDrawType, float) {}
float DynEntCl_GetBurnTime(uint16_t, DynEntityDrawType)
{
    return 0.0f;
}
void DynEntCl_FlameDamage(int, uint16_t, DynEntityDrawType, const float*, const float*, int) {}
unsigned int DynEntCl_PlayBoltedFX(const FxEffectDef* fx, uint16_t dynEntId)
{
    COM_TRACE_CALL_ARGS("%p %d", static_cast<const void*>(fx), static_cast<int>(dynEntId));
    return 0;
}

void MSG_WritePosition(msg_t&, const float*) {}
void MSG_ReadPosition(msg_t&, float*) {}
void MSG_WriteQuat(msg_t&, const float*) {}
void MSG_ReadQuat(msg_t&, float*) {}
void DynEnt_WriteGameState(msg_t&) {}
void DynEnt_ReadGameState(msg_t&, int) {}
void CG_SaveDynEntities(int, MemoryFile*) {}
void CG_LoadDynEntities(int, MemoryFile*) {}
void DynEnt_SaveEntities(MemoryFile*) {}
void DynEnt_LoadEntities(MemoryFile*) {}
