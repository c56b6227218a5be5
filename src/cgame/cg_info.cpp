// The client and actor infos: the long-lived records the player and actor model code draws from,
// refreshed from the indexes the newest snapshot's client and actor states carry.
#include "cgame/cg_snapshot.h"

#include "game/g_configstring_index.h"

#include "client/cl_parse.h"
#include "client/client.h"
#include "core/com_print.h"
#include "core/localization.h"
#include "core/q_shared.h"

#include <cstring>

namespace
{
// Copies the client and actor states of a snapshot into the longer-lived infos in cg->bgs.
// CG_UpdateClientInfos is the way in: it walks the clients, then the actors, drops entries whose
// index would not fit the info arrays, and passes the others to RefreshClientInfo or
// RefreshActorInfo. Model and tag indexes become names through the config strings, and a changed
// model, attachment model or attachment tag name sets dobjDirty. Infos with no entry in the
// snapshot are left as they were.
constexpr int CS_MODELS_COUNT = CS_TAGS - CS_MODELS;
// The tags are the last range, so they run to the end of the config strings.
constexpr int CS_TAGS_COUNT = MAX_CONFIGSTRINGS - CS_TAGS;

// A config string of a range; the empty string for an index outside it.
const char* RangeString(int localClientNum, int base, int count, int index)
{
    // Keeps a bad index out of the neighbouring range: a model index equal to CS_MODELS_COUNT
    // would otherwise read the first tag string.
    if (index < 0 || index >= count)
        return "";
    return CL_GetConfigString(localClientNum, base + index);
}

const char* ModelName(int localClientNum, int index)
{
    return RangeString(localClientNum, CS_MODELS, CS_MODELS_COUNT, index);
}

const char* TagName(int localClientNum, int index)
{
    return RangeString(localClientNum, CS_TAGS, CS_TAGS_COUNT, index);
}

// Copies text into field when it differs; true when it did.
template <size_t N> bool CopyIfChanged(char (&field)[N], const char* text)
{
    // Text is read here at once, so it must not be null; RangeString meets this with an empty
    // string for bad indexes.
    if (!field[0] && !text[0])
        return false;
    if (!std::strcmp(field, text))
        return false;
    I_strncpyz(field, text, N);
    return true;
}

// A template because client and actor infos are separate types with the same model fields. The
// flag is only ever set here, so a change noted earlier survives a later refresh that finds none.
template <typename Info, typename State>
void RefreshModelNames(int localClientNum, Info& info, const State& state)
{
    if (CopyIfChanged(info.model, ModelName(localClientNum, state.modelindex)))
        info.dobjDirty = 1;
    for (int i = 0; i < MAX_ANIM_ATTACH_MODELS; ++i)
    {
        if (CopyIfChanged(info.attachModelNames[i], ModelName(localClientNum, state.attachModelIndex[i])))
            info.dobjDirty = 1;
        if (CopyIfChanged(info.attachTagNames[i], TagName(localClientNum, state.attachTagIndex[i])))
            info.dobjDirty = 1;
    }
}

void RefreshClientInfo(int localClientNum, cg_s* cg, const clientState_s& cs)
{
    clientInfo_t& ci = cg->bgs.clientinfo[cs.clientIndex];
    // Must come before infoValid and team are written. A first sighting takes the new team, so it
    // does not look like a team change; after that, going from team 1 to 2 gives oldteam 1, and
    // the next refresh gives 2.
    ci.oldteam = ci.infoValid ? ci.team : cs.team;
    ci.infoValid = 1;
    ci.nextValid = 1;
    ci.clientNum = cs.clientIndex;
    ci.lastDamageTime = cs.lastDamageTime;
    ci.lastStandStartTime = cs.lastStandStartTime;
    // The state carries the score in tens: 12 is shown as 120.
    cg->scores[cs.clientIndex].score = 10 * cs.score;
    ci.beingRevived = cs.beingRevived;
    ci.team = cs.team;
    ci.rank = cs.rank;
    ci.prestige = cs.prestige;
    I_strncpyz(ci.clanAbbrev, cs.clanAbbrev, sizeof(ci.clanAbbrev));
    ci.attachedEntNum = cs.attachedEntNum;
    // The shared record keeps the attachment tag as its index into the tag config strings.
    ci.attachedTagName = cs.attachedTagIndex;

    char name[sizeof(cs.name)];
    // The bounded copy is sure to end in a null, which strcmp below relies on.
    I_strncpyz(name, cs.name, sizeof(name));
    if ((ci.name[0] || name[0]) && std::strcmp(ci.name, name))
    {
        // An empty old name means the client is being named for the first time, which is not
        // announced. The message needs both names, so it comes before the copy.
        if (ci.name[0])
            CG_GameMessage(localClientNum,
                           va("%s^7 %s %s", ci.name, SEH_SafeTranslateString("CGAME_PLAYERRENAMES"), name),
                           0);
        I_strncpyz(ci.name, name, sizeof(ci.name));
    }
    RefreshModelNames(localClientNum, ci, cs);
}

void RefreshActorInfo(int localClientNum, cg_s* cg, const actorState_s& as)
{
    actorInfo_t& ai = cg->bgs.actorinfo[as.actorIndex];
    ai.infoValid = 1;
    ai.nextValid = 1;
    ai.actorNum = as.actorIndex;
    ai.entityNum = as.entityNum;
    ai.team = as.team;
    ai.attachedEntNum = as.attachedEntNum;
    ai.animScriptedAnim = as.animScriptedAnim;
    ai.hudwarningType = as.hudwarningType;
    ai.lookAtEntNum = as.lookAtEntNum;
    // Unlike the client info, this one keeps the tag as text. The result is ignored, so a new tag
    // or name here does not set dobjDirty.
    CopyIfChanged(ai.attachedTagName, TagName(localClientNum, as.attachedTagIndex));
    char name[sizeof(as.name)];
    I_strncpyz(name, as.name, sizeof(name));
    CopyIfChanged(ai.name, name);
    RefreshModelNames(localClientNum, ai, as);
}
} // namespace

void CG_UpdateClientInfos(int localClientNum, const snapshot_s* snap)
{
    cg_s* cg = &cgArray[localClientNum];
    for (int i = 0; i < snap->numClients; ++i)
    {
        const clientState_s* cs = CL_GetSnapshotClient(snap, i);
        if (!cs)
            continue;
        // The index addresses both clientinfo and scores, so one out of range would write past
        // them. Only this entry is skipped; the rest are still refreshed.
        if (cs->clientIndex < 0 || cs->clientIndex >= MAX_ANIM_CLIENTINFO)
        {
            Com_DPrintf(CON_CHANNEL_CLIENT, "CG_UpdateClientInfos: client index %i out of range, ignored\n",
                        cs->clientIndex);
            continue;
        }
        RefreshClientInfo(localClientNum, cg, *cs);
    }
    for (int i = 0; i < snap->numActors; ++i)
    {
        const actorState_s* as = CL_GetSnapshotActor(snap, i);
        if (!as)
            continue;
        // Actors have their own limit, that of the actorinfo array.
        if (as->actorIndex < 0 || as->actorIndex >= CG_MAX_ACTOR_INFOS)
        {
            Com_DPrintf(CON_CHANNEL_CLIENT, "CG_UpdateClientInfos: actor index %i out of range, ignored\n",
                        as->actorIndex);
            continue;
        }
        RefreshActorInfo(localClientNum, cg, *as);
    }
}
