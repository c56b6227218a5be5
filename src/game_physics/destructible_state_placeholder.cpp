// The destructibles' hit state and articulated bodies with the least behaviour until they are built: a
// hit carries no stage bits and no piece ever holds an articulated body to destroy.
#include "game_physics/destructible.h"

#include "bgame/bg_public.h"

void DestructibleEventSetPieceState(gentity_s*, LerpEntityStateDestructibleHit& state)
{
    state = {};
}

void XDoll_DestroyXDoll(int) {}
