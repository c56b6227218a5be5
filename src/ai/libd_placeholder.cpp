// What the turret script methods ask of the AI, with the least behaviour until turrets are built: a
// turret shot is only counted.
#include "ai/libd_placeholder.h"
#include "ai/ai_path.h"
#include "ai/ai_turret.h"

LibdAiPlaceholder g_libdAi;

void turret_shoot(gentity_s* turret)
{
    g_libdAi.shots++;
}
