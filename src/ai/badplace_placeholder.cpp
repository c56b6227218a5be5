// Actor corpses, with the least behaviour until the AI builds them: clearing the corpses only counts.
#include "ai/ai_badplace.h"

int g_corpseClearCount;

void G_RemoveAllActorCorpses()
{
    ++g_corpseClearCount;
}
