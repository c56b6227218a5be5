// The flame sources of both copies: taking them, the server's and the client's weapon input, and the
// update that starts streams and lets them emit.
#include "effects/flame_local.h"

#include "core/call_trace.h"
#include "effects/fx_cgame.h"

#include <cstring>

namespace
{
flameSource_t* Flame_Source_Find(flameSide_t& side, int entityNum)
{
    // The world and the no-entity number never carry a flamethrower.
    if (entityNum < 0 || entityNum >= FLAME_SOURCE_LOOKUP_COUNT)
        return nullptr;
    const int slot = side.sourceLookup[entityNum];
    return slot ? &side.sources[slot - 1] : nullptr;
}

flameSource_t* Flame_Source_Take(flameSide_t& side, int entityNum)
{
    if (entityNum < 0 || entityNum >= FLAME_SOURCE_LOOKUP_COUNT)
        return nullptr;
    for (int i = 0; i < FLAME_SOURCE_COUNT; ++i)
    {
        flameSource_t& source = side.sources[i];
        if (source.inUse)
            continue;
        source.entityNum = entityNum;
        source.inUse = true;
        side.sourceLookup[entityNum] = static_cast<unsigned char>(i + 1);
        return &source;
    }
    return nullptr;
}

// Every change of firing state lets go of the stream, so each burst and each pause starts a new one; the
// old stream burns on until its chunks are gone.
void Flame_Update_Source_Internal(flameSource_t* source, flameWeaponConfig_t* config, int time,
                                  flameRender_s* rend)
{
    if (config->bIsFiring != source->bIsFiring)
        source->currentStream = nullptr;
    if (config->bIsFiring || config->bFireWhileIdle)
        Flame_Class_Stream_Fire_Chunks(source, config, time, rend);
    Flame_Source_Update(source, config, time);
}
} // namespace

void Flame_Init_Sources()
{
    Flame_Init_DVars();
    for (flameSide_t* side : {&g_flameClient, &g_flameServer})
    {
        for (flameSource_t& source : side->sources)
            source = flameSource_t{};
        std::memset(side->sourceLookup, 0, sizeof(side->sourceLookup));
    }
    for (flameSource_t& source : g_flameServer.sources)
        source.is_server_alloc = true;
}

flameSource_t* Flame_Source_Get(int entityNum)
{
    return Flame_Source_Find(g_flameClient, entityNum);
}

flameSource_t* SV_Flame_Source_Get(int entityNum)
{
    return Flame_Source_Find(g_flameServer, entityNum);
}

flameSource_t* Flame_Source_Alloc(int entityNum, int)
{
    flameSource_t* source = Flame_Source_Take(g_flameClient, entityNum);
    if (source)
        Flame_Class_Source_Sound_Init(source);
    return source;
}

flameSource_t* SV_Flame_Source_Alloc(int entityNum, int)
{
    return Flame_Source_Take(g_flameServer, entityNum);
}

void Flame_Source_Update(flameSource_t* source, flameWeaponConfig_t* config, int)
{
    source->bIsFiring = config->bIsFiring;
}

void SV_Flame_Update_Source_Internal(flameSource_t* source, int, flameWeaponConfig_t* config, int time)
{
    Flame_Update_Source_Internal(source, config, time, nullptr);
}

void CG_Flame_Update_Source_Internal(flameSource_t* source, int, flameWeaponConfig_t* config, int time,
                                     flameRender_s* rend)
{
    Flame_Update_Source_Internal(source, config, time, rend);
}

void SV_Flame_Update_Source(int entnum, flameWeaponConfig_t* config, int time)
{
    flameSource_t* source = SV_Flame_Source_Get(entnum);
    if (!source)
        source = SV_Flame_Source_Alloc(entnum, time);
    if (!source)
        return;
    SV_Flame_Update_Source_Internal(source, entnum, config, time);
}

void CG_Flame_Update_Source(int localClientNum)
{
    COM_TRACE_CALL();
}
