// Least behaviour of sentient eyes until the AI builds them: a sentient's debug eye is its eye.
#include "ai/ai_sentient.h"
#include "ai/ai_spawn.h"
#include "ai/ai_turret.h"

#include "ai/sentient_local.h"
#include "game/g_entity.h"
#include "script/scr_stringlist.h"

void Sentient_GetDebugEyePosition(const sentient_s* self, float* pos)
{
    Sentient_GetEyePosition(self, pos);
}
