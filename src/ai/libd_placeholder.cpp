// What the entity script methods ask of the AI, with the least behaviour until path links are built: a
// path link change is only counted; an entity blocks paths
// dynamically when its flags have bit 0x100.
#include "ai/libd_placeholder.h"
#include "ai/ai_path.h"
#include "game/g_local.h"

LibdAiPlaceholder g_libdAi;

int Path_IsDynamicBlockingEntity(gentity_s* ent)
{
    return (ent->flags & 0x100) != 0;
}

void Path_DisconnectPathsForEntity(gentity_s* ent)
{
    g_libdAi.disconnects++;
}

void Path_ConnectPathsForEntity(gentity_s* ent)
{
    g_libdAi.connects++;
}
