// The hit-location map of the dynamic entities' bullet pushes, ahead of the rest of their damage code:
// the ragdoll simulation pushes the bone a bullet hit through it.
#include "effects/fx_dynent.h"

#include "game/g_local.h"
#include "script/scr_stringlist.h"

#include <iterator>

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

unsigned int MapHitLocationToRagdollBoneName(int hitLocation)
{
    if (hitLocation < 0 || hitLocation >= HITLOC_GUN || !kHitLocBones[hitLocation])
        return 0;
    return SL_FindLowercaseString(kHitLocBones[hitLocation], SCRIPTINSTANCE_SERVER);
}
