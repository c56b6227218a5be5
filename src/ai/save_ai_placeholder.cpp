// What saved games read and write of the AI, with the least behaviour until the AI code is built: the
// bad-place slots, the threat-bias groups and the AI event listeners are plain storage (no listener in
// use), a bad place changes no path link, an entity has disconnected no path link (nothing is stored for
// it), and clearing what an actor knows of a sentient zeroes the entry.
#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_badplace.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"

#include <cstring>

badplace_t g_badplaces[MAX_BADPLACES];
threat_bias_t g_threatBias;
AIEventListener g_AIEVlisteners[MAX_AI_EVENT_LISTENERS];

namespace
{
int s_listenerCount;
}

int Actor_EventListener_GetCount()
{
    return s_listenerCount;
}

void Actor_EventListener_SetCount(int count)
{
    s_listenerCount = count;
}

void Path_UpdateBadPlaceCount(badplace_t* badplace, int delta) {}

void WriteEntityDisconnectedLinks(gentity_s* ent, SaveGame* save) {}

void ReadEntityDisconnectedLinks(gentity_s* ent, SaveGame* save) {}

void SentientInfo_Clear(sentient_info_t* info)
{
    std::memset(static_cast<void*>(info), 0, sizeof(*info));
}
