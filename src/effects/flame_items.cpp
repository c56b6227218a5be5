#include "effects/flame_local.h"

flameFire_t* Flame_Class_Fire_Spawn(bool is_server, flameChunk_s* fromChunk, int curTime, float minLifeFrac)
{
    return nullptr;
}

flameDrips_t* Flame_Class_Drips_Spawn(bool is_server, flameChunk_s* fromChunk, int curTime, float minLifeFrac)
{
    return nullptr;
}

flameSmoke_t* Flame_Class_Smoke_Spawn(flameChunk_s* fromChunk, int curTime)
{
    return nullptr;
}

void Flame_Class_Fire_Age(bool is_server, int time)
{
}

void Flame_Class_Smoke_Age(bool is_server, int time)
{
}

void Flame_Class_Drips_Age(bool is_server, int time)
{
}
