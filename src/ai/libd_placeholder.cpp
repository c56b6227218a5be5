// What the turret and entity script methods ask of the AI, with the least behaviour until turrets and
// path links are built: a turret shot and a path link change are only counted; an entity blocks paths
// dynamically when its flags have bit 0x100.
#include "ai/libd_placeholder.h"
#include "ai/ai_path.h"
#include "ai/ai_turret.h"

LibdAiPlaceholder g_libdAi;

void turret_shoot(gentity_s* turret)
{
    g_libdAi.shots++;
}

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
