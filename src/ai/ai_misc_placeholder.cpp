// The friendly chains, with the least behaviour until the AI is built: no actor follows the player, so
// none has a friendly index.
#include "ai/ai_friendly.h"

int G_GetActorFriendlyIndex(int entnum)
{
    return -1;
}
