// Placeholder until the server game is built: the entity array as the curves see it (only an entity's
// number), and the server game's thread start and notify on an entity.
#pragma once

#include "bgame/bg_public.h" // the entity numbers; level callbacks run on the world entity

constexpr int MAX_GENTITIES = 1024;

struct gentity_s
{
    int number; // entityState_s number, the entity's first field
};

extern gentity_s g_entities[MAX_GENTITIES];

// Starts the function as a new server script thread with ent as self; returns the thread's handle.
unsigned short Scr_ExecEntThread(gentity_s* ent, int handle, unsigned int paramcount);
void Scr_Notify(gentity_s* ent, unsigned short stringValue, unsigned int paramcount);
