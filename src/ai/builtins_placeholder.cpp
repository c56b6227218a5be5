// The sentients' script builtins, with the least behaviour until they are built: their tables hold no
// rows, so every name falls through to the common tables.
#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"

void (*Sentient_GetFunction(const char** pName))()
{
    return nullptr;
}

void (*Sentient_GetMethod(const char** pName))(scr_entref_t)
{
    return nullptr;
}
