// The effects and flames entry points that the engine core reaches.
#pragma once

#include "effects/fx_dynent.h"

#include "game_physics/game_physics.h"

extern cdl_proftimer sv_flame_proftimer;
extern cdl_proftimer cl_flame_proftimer;

void Flame_Init();
// Takes the flames' stream, smoke and fire blocks from physical memory (a static initialiser).
void Flame_StaticInit();
// Takes the effects' buffers and the impact-mark system's block from physical memory (a static
// initialiser).
void FX_StaticInit();

// What the effects' physics-driven models did over a run, for the line that sums a headless run up; the
// last two are counted as their elements go.
struct FxRunCounts
{
    int physicsElems;       // elements given a physics object
    int physicsElemsDown;   // of those, objects that ended lower than they were made
    int physicsElemsAtRest; // of those, objects that had come to rest
};
extern FxRunCounts fx_runCounts;

struct FxEffectDef;
// The effect definition of that name; null until effects are loaded.
const FxEffectDef* FX_Register(const char* name);

// How visible the line between two points is through the effects' visibility blockers (smoke), 0..1.
float FX_GetClientVisibility(int localClientNum, const float* start, const float* end);
// The same for the server's game and AI.
float FX_GetServerVisibility(const float* start, const float* end);


// Effects attached to a client entity stay where it last was; an effect handle's running effect (null
// when none runs under it); and the end of a running effect, at once when immediate.
struct FxEffect;
void FX_MarkEntDetachAll(int localClientNum, int entnum);
FxEffect* UniqueHandleToEffect(int localClientNum, unsigned int handle);
void FX_ThroughWithEffect(int localClientNum, FxEffect* effect, bool immediate);

