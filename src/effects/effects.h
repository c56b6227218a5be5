// The effects and flames entry points that the engine core reaches.
#pragma once

#include "game_physics/game_physics.h"

extern cdl_proftimer sv_flame_proftimer;
extern cdl_proftimer cl_flame_proftimer;

void Flame_Init();
// Takes the flames' stream, smoke and fire blocks from physical memory (a static initialiser).
void Flame_StaticInit();
// The dynamic props' console variables of the server side, registered with the server game's.
void DynEntSv_RegisterDvars();

struct FxEffectDef;
// The effect definition of that name; null until effects are loaded.
const FxEffectDef* FX_Register(const char* name);

// How visible the line between two points is through the effects' visibility blockers (smoke), 0..1.
float FX_GetClientVisibility(int localClientNum, const float* start, const float* end);
// The same for the server's game and AI.
float FX_GetServerVisibility(const float* start, const float* end);

struct msg_t;
// Writes the dynamic entities' block of the game state a connecting client loads the level with.
void DynEnt_WriteGameState(msg_t& msg);
// The client's reading of the game state's dynamic-entity block.
void DynEnt_ReadGameState(msg_t& msg);

// Effects attached to a client entity stay where it last was; an effect handle's running effect (null
// when none runs under it); and the end of a running effect, at once when immediate.
struct FxEffect;
void FX_MarkEntDetachAll(int localClientNum, int entnum);
FxEffect* UniqueHandleToEffect(int localClientNum, unsigned int handle);
void FX_ThroughWithEffect(int localClientNum, FxEffect* effect, bool immediate);

// A dynamic prop destroyed by the server, on the client.
void DynEntCl_DestroyEvent(int localClientNum, unsigned short dynEntId, int drawType, const float* hitPos,
                           const float* hitDir);
