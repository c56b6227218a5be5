// Where an entity is, where it looks and where its tags are. Posing a skeleton for a tag is dear, so the
// last tag matrix of the frame is kept for the next question about the same tag.
#include "game_script/gscr_position.h"

#include "game_script/gscr_entity_ref.h"
#include "game_script/scr_const.h"

#include "ai/ai_sentient.h"
#include "bgame/bg_actor_prone.h"
#include "bgame/bg_public.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "ai/actor_local.h"
#include "game/g_configstring_index.h"
#include "game/g_dobj.h"
#include "game/g_events.h"
#include "game/g_local.h"
#include "game/g_model.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cstring>

namespace
{
// Each question resolves its entity, works out a point, a set of angles or a stance name, and adds
// it to the script machine as the answer. Tag questions go through GScr_UpdateTagInternal, which
// fills one of two cache entries in level; callers read the matrix from that entry only after it
// returns 1. Eye questions need a sentient, and stance questions need a client. SetStance is the
// one that changes the entity, writing the same flags that GetStance reads.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr float ACTOR_PRONE_EYE_HEIGHT = 11.0f;

// The format must hold exactly one %s, which is filled with the entity's class name.
void SentientError(const gentity_s* ent, const char* format)
{
    Scr_ErrorF(SV, format, SL_ConvertToStringSafe(ent->classname, SV));
}

// Null means that the script error has already been raised, so the caller just returns.
gentity_s* GetPlayerForStance(scr_entref_t entref, const char* error)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent->client)
    {
        Scr_Error(error, false);
        return nullptr;
    }
    return ent;
}
} // namespace

int GScr_UpdateTagInternal(gentity_s* ent, unsigned int tagName, cached_tag_mat_t* cachedTag,
                           int showScriptError)
{
    // An entry holds for one entity, one tag and one level time; as soon as any of the three
    // differs, the tag is posed again. The caller's entry is then overwritten, so a matrix needed
    // for longer has to be copied out.
    if (cachedTag->entnum == ent->s.number && cachedTag->time == level.time && cachedTag->name == tagName)
        return 1;
    if (SV_DObjExists(ent))
    {
        // Posed aside, so that a failure leaves the cached entry whole.
        float tagMat[4][3];
        if (G_DObjGetWorldTagMatrix(ent, tagName, tagMat))
        {
            std::memcpy(cachedTag->tagMat, tagMat, sizeof(tagMat));
            cachedTag->entnum = ent->s.number;
            cachedTag->time = level.time;
            // The time, entity and name are set only once the matrix is in place, so a matching
            // key always goes with a finished matrix. The name is a script string, and so it is
            // changed through Scr_SetString and not by plain assignment.
            Scr_SetString(&cachedTag->name, tagName, SV);
            return 1;
        }
        // With showScriptError at 0 a missing tag or model is an ordinary answer of 0, which lets
        // a caller try something else.
        if (showScriptError)
        {
            SV_DObjDumpInfo(ent);
            Scr_ParamError(0,
                           va("tag '%s' does not exist in model '%s' (or any attached submodels)",
                              SL_ConvertToStringSafe(tagName, SV),
                              SL_ConvertToStringSafe(G_ModelName(ent->model), SV)),
                           SV);
        }
    }
    else if (showScriptError)
    {
        Scr_ObjectError(va("entity has no model defined (classname '%s') (%g %g %g)",
                           SL_ConvertToStringSafe(ent->classname, SV), ent->r.currentOrigin[0],
                           ent->r.currentOrigin[1], ent->r.currentOrigin[2]),
                        SV);
    }
    return 0;
}

void GScr_GetOrigin(scr_entref_t entref)
{
    const gentity_s* ent = GetEntity(entref);
    // A brush model answers with its centroid, so for such an entity this gives the same point as
    // GScr_GetCentroid.
    if (ent->r.bmodel)
    {
        float centroid[3];
        G_EntityCentroid(ent, centroid);
        Scr_AddVector(centroid, SV);
    }
    else
        Scr_AddVector(ent->r.currentOrigin, SV);
}

void GScr_GetCentroid(scr_entref_t entref)
{
    float centroid[3];
    G_EntityCentroid(GetEntity(entref), centroid);
    Scr_AddVector(centroid, SV);
}

void GScr_GetShootAtPos(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    float pos[3];
    // Three sources are tried in order: the eyes of a sentient, the eye tag of a model, and last
    // the centroid, which serves entities that have neither.
    if (ent->sentient)
        Sentient_GetEyePosition(ent->sentient, pos);
    else if (GScr_UpdateTagInternal(ent, scr_const.tag_eye, &level.cachedEntTargetTagMat, 0))
    {
        // Row 3 of a tag matrix is its origin. This lookup has a cache entry of its own, so it
        // does not push out the tag that a script last asked for by name.
        Scr_AddVector(level.cachedEntTargetTagMat.tagMat[3], SV);
        return;
    }
    else
        G_EntityCentroid(ent, pos);
    Scr_AddVector(pos, SV);
}

void GScr_GetEye(scr_entref_t entref)
{
    const gentity_s* ent = GetEntity(entref);
    if (!ent->sentient)
    {
        SentientError(ent, "getEye must be called on an AI or player, not on a '%s'");
        return;
    }
    float pos[3];
    Sentient_GetEyePosition(ent->sentient, pos);
    Scr_AddVector(pos, SV);
}

void GScr_GetEyeApprox(scr_entref_t entref)
{
    const gentity_s* ent = GetEntity(entref);
    if (!ent->sentient)
    {
        SentientError(ent, "getEye must be called on an AI or player, not on a '%s'");
        return;
    }
    // Builds the eye from the origin and a height alone, without asking the sentient code; x and y
    // stay those of the origin.
    float pos[3] = {ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]};
    if (ent->client)
        pos[2] += ent->client->ps.viewHeightCurrent;
    else if (actor_s* actor = ent->actor)
        pos[2] += BG_ActorIsProne(&actor->ProneInfo, level.time) ? ACTOR_PRONE_EYE_HEIGHT
                                                                 : 0.9f * actor->Physics.vMaxs[2];
    Scr_AddVector(pos, SV);
}

void GScr_GetDebugEye(scr_entref_t entref)
{
    const gentity_s* ent = GetEntity(entref);
    if (!ent->sentient)
    {
        SentientError(ent, "getDebugEye must be called on an AI or player, not on a '%s'");
        return;
    }
    float pos[3];
    Sentient_GetDebugEyePosition(ent->sentient, pos);
    Scr_AddVector(pos, SV);
}

void GScr_GetTagOrigin(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    // The tag is looked up in lower case, so scripts may write its name in any case and still hit
    // the same cache entry.
    const unsigned int tag = Scr_GetConstLowercaseString(0, SV);
    if (GScr_UpdateTagInternal(ent, tag, &level.cachedTagMat, 1))
        Scr_AddVector(level.cachedTagMat.tagMat[3], SV);
}

void GScr_GetTagAngles(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    const unsigned int tag = Scr_GetConstLowercaseString(0, SV);
    // Shares its cache entry with GScr_GetTagOrigin, so asking for both origin and angles of one
    // tag in a frame poses the skeleton once.
    if (GScr_UpdateTagInternal(ent, tag, &level.cachedTagMat, 1))
    {
        float angles[3];
        // Rows 0 to 2 of the matrix are the tag's axes, and these give the angles.
        AxisToAngles(level.cachedTagMat.tagMat, angles);
        Scr_AddVector(angles, SV);
    }
}

void GScr_GetStance(scr_entref_t entref)
{
    const gentity_s* ent = GetPlayerForStance(entref, "GetStance is only defined for players.");
    if (!ent)
        return;
    const int flags = ent->client->ps.pm_flags;
    // Prone is tested first, so it wins if both flags should be set; with neither set the player
    // stands.
    if (flags & PMF_PRONE)
        Scr_AddConstString(scr_const.prone, SV);
    else if (flags & PMF_DUCKED)
        Scr_AddConstString(scr_const.crouch, SV);
    else
        Scr_AddConstString(scr_const.stand, SV);
}

void GScr_SetStance(scr_entref_t entref)
{
    gentity_s* ent = GetPlayerForStance(entref, "SetStance is only defined for players.");
    if (!ent)
        return;
    const unsigned int stance = Scr_GetConstString(0, SV);
    playerState_s& ps = ent->client->ps;
    if (stance == scr_const.stand)
    {
        // Each stance changes three things together: the flags, the height the view moves to, and
        // an event that tells the client game of the forced change. A string that matches none of
        // the three stances changes nothing and raises no error.
        ps.pm_flags &= ~(PMF_PRONE | PMF_DUCKED);
        ps.viewHeightTarget = PM_VIEWHEIGHT_STAND;
        G_AddEvent(ent, EV_STANCE_FORCE_STAND, 0);
    }
    else if (stance == scr_const.crouch)
    {
        // The other stance's flag is cleared in the same step, so prone and ducked are never left
        // set together.
        ps.pm_flags = (ps.pm_flags & ~PMF_PRONE) | PMF_DUCKED;
        ps.viewHeightTarget = PM_VIEWHEIGHT_CROUCH;
        G_AddEvent(ent, EV_STANCE_FORCE_CROUCH, 0);
    }
    else if (stance == scr_const.prone)
    {
        // The body direction is taken from the view yaw only on going prone; a player already
        // lying down keeps the direction he has. The test must come before the flag is set below,
        // or it would never pass.
        if (!(ps.pm_flags & PMF_PRONE))
            ps.proneDirection = ps.viewangles[1];
        ps.pm_flags = (ps.pm_flags & ~PMF_DUCKED) | PMF_PRONE;
        ps.viewHeightTarget = PM_VIEWHEIGHT_PRONE;
        G_AddEvent(ent, EV_STANCE_FORCE_PRONE, 0);
    }
}
