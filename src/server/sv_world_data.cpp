// The server's entity link records and the game's entity table, as the collision model reads them.
#include "server/sv_world_data.h"

#include <cstddef>

server_t sv;

void SV_LocateGameData(void* gentities, int gentitySize, int sharedOffset)
{
    sv.gentities = static_cast<uint8_t*>(gentities);
    sv.gentitySize = gentitySize;
    sv.gentitySharedOffset = sharedOffset;
}

entityShared_t* SV_GEntitySharedForSvEntity(const svEntity_s* ent)
{
    int number = (int)(ent - sv.svEntities);
    return reinterpret_cast<entityShared_t*>(sv.gentities + (size_t)number * sv.gentitySize +
                                             sv.gentitySharedOffset);
}
