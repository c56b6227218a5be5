// What the server game offers world fire: its random generator, timed damage volumes and bad places.
#pragma once

#include "game/g_random.h"

// Registers a damage area hurting every entity within radius by damage every rate seconds for the
// duration (seconds), while a server runs.
void TimedRadiusDamage(const float* origin, float radius, int damage, float rate, float duration, int mod,
                       int weapon);

// An arc-shaped place AI avoid for a while.
struct badplace_arc_t
{
    float origin[3];
    float radius;
    float halfheight;
    float angle0;
    float angle1;
};
// Queued, and made at the next path update.
void Path_MakeReallyBadPlace(unsigned int name, int duration, int teamflags, const badplace_arc_t* arc);
// An arc AI avoid for a while, limited in depth to the arc's half height.
void Path_MakeLimitedDepthArcBadPlace(unsigned int name, int duration, int teamflags, badplace_arc_t* arc);
