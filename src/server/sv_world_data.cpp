// The server's entity link records and the game's entity table, as the collision model reads them.
#include "server/sv_world_data.h"

#include <cstddef>

server_t sv;

void SV_LocateGameData(void* gentities, int gentitySize, int stateOffset, int sharedOffset)
{
    sv.gentities = static_cast<uint8_t*>(gentities);
    sv.gentitySize = gentitySize;
    sv.gentityStateOffset = stateOffset;
    sv.gentitySharedOffset = sharedOffset;
}

entityState_s* SV_GEntityStateForSvEntity(const svEntity_s* ent)
{
    int number = (int)(ent - sv.svEntities);
    return reinterpret_cast<entityState_s*>(sv.gentities + (size_t)number * sv.gentitySize +
                                            sv.gentityStateOffset);
}

svEntity_s* SV_SvEntityForNum(int number)
{
    return &sv.svEntities[number];
}

entityShared_t* SV_GEntitySharedForSvEntity(const svEntity_s* ent)
{
    int number = (int)(ent - sv.svEntities);
    return reinterpret_cast<entityShared_t*>(sv.gentities + (size_t)number * sv.gentitySize +
                                             sv.gentitySharedOffset);
}
