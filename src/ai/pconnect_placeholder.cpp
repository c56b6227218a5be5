// The sentient pool, with the least behaviour until the AI's sentients are built: a sentient is the first
// free record, cleared and in use (none when all 33 are taken), and freeing it clears the references to
// its entity and the record.
#include "ai/ai_sentient.h"

#include "core/com_print.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "ai/sentient_local.h"

#include <cstring>

sentient_s* Sentient_Alloc()
{
    for (sentient_s& sentient : g_sentients)
    {
        if (sentient.inuse)
            continue;
        std::memset(static_cast<void*>(&sentient), 0, sizeof(sentient));
        sentient.inuse = true;
        return &sentient;
    }
    Com_DPrintf(CON_CHANNEL_SERVER, "Sentient allocation failed\n");
    return nullptr;
}

void Sentient_Free(sentient_s* sentient)
{
    if (sentient->ent)
        G_FreeEntityRefs(sentient->ent);
    std::memset(static_cast<void*>(sentient), 0, sizeof(*sentient));
}

