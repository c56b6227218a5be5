// What the entity script methods ask of the AI, with the least behaviour until path links are built: a
// path link change is only counted; an entity blocks paths
// dynamically when its flags have bit 0x100.
#include "ai/libd_placeholder.h"
#include "ai/ai_path.h"
#include "game/g_local.h"

LibdAiPlaceholder g_libdAi;
