// Impact sounds and effects with the least behaviour until they are built: no sound table, no impact
// plays and no object is ever in range; the two windows that creation reads are registered with their
// defaults so that new objects start past them.
#include "game_physics/phys_impact.h"

#include "core/dvar.h"

#include <cfloat>

const dvar_s* phys_impact_silence_window;
const dvar_s* phys_reeval_frequency;

void Phys_InitSoundAliases() {}

void Phys_EffectsInit()
{
    phys_impact_silence_window = Dvar_RegisterFloat(
        "phys_impact_silence_window", 0.3f, 0.0f, 10.0f, 0,
        "The length of the silence window. When a body triggers an impact sound it will not trigger new "
        "sounds for the duration of this silence window.");
    phys_reeval_frequency = Dvar_RegisterFloat(
        "phys_reeval_frequency", 5.0f, 0.0f, FLT_MAX, 0,
        "Controls how often the engine reevalutes the piority of the physics object. If the object has low "
        "priority /its too far or smth/ we dont play effect.");
}

void Phys_EffectsProcess() {}

void Phys_ReEvalPriority(PhysObjUserData&) {}
