// The actor entity's think: the state machine's dispatch through the per-species state tables, wrapped
// in the upkeep of the networked entity state, the sentient's cached position, prone and look-at control,
// deferred deaths, trigger touching, script notifies and the client-side actor record. Also the shared
// perception pass and movement epilogue that state thinks call, and the sight-check budget.
#include "ai/actor.h"

#include "ai/actor_goal.h"
#include "ai/actor_orientation.h"
#include "ai/actor_physics.h"
#include "ai/actor_senses.h"
#include "ai/actor_states.h"
#include "ai/ai_actor.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/ai_state.h"
#include "ai/path.h"
#include "ai/sentient_local.h"
#include "anim/dobj.h"
#include "bgame/bg_actor_prone.h"
#include "bgame/bg_animation.h"
#include "collision/sv_world.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_animscripted.h"
#include "game/g_client.h"
#include "game/g_combat.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_scr_entry.h"
#include "game_script/scr_const.h"
#include "server/sv_game.h"

#include <cmath>
#include <cstring>

// ---- state tables --------------------------------------------------------------------------------------

const ai_funcs_t AIHumanFuncTable[AIS_COUNT] = {
    /* AIS_INVALID */ {},
    /* AIS_EXPOSED */
    {Actor_Exposed_Start, Actor_Exposed_Finish, Actor_Generic_Suspend, Actor_Exposed_Resume,
     Actor_Exposed_Think, Actor_Exposed_Touch, Actor_Generic_Pain},
    /* AIS_TURRET */
    {Actor_Turret_Start, Actor_Turret_Finish, Actor_Turret_Suspend, Actor_Generic_Resume, Actor_Turret_Think,
     Actor_Turret_Touch, Actor_Turret_Pain},
    /* AIS_GRENADE_RESPONSE */
    {Actor_Grenade_Start, Actor_Grenade_Finish, Actor_Grenade_Suspend, Actor_Grenade_Resume,
     Actor_Grenade_Think, Actor_Generic_Touch, Actor_Generic_Pain},
    /* AIS_BADPLACE_FLEE */
    {Actor_BadPlace_Flee_Start, Actor_BadPlace_Flee_Finish, Actor_Generic_Suspend, Actor_Generic_Resume,
     Actor_BadPlace_Flee_Think, Actor_Generic_Touch, Actor_Generic_Pain},
    /* AIS_COVERARRIVAL */
    {Actor_CoverArrival_Start, Actor_Generic_Finish, Actor_Generic_Suspend, Actor_CoverArrival_Resume,
     Actor_CoverArrival_Think, Actor_Generic_Touch, Actor_Generic_Pain},
    /* AIS_DEATH */
    {Actor_Death_Start, Actor_Generic_Finish, Actor_Generic_Suspend, Actor_Generic_Resume, Actor_Death_Think,
     Actor_Generic_Touch, Actor_Generic_Pain},
    /* AIS_PAIN */
    {Actor_Pain_Start, Actor_Pain_Finish, Actor_Generic_Suspend, Actor_Generic_Resume, Actor_Pain_Think,
     Actor_Generic_Touch, Actor_Generic_Pain},
    /* AIS_SCRIPTEDANIM */
    {Actor_ScriptedAnim_Start, Actor_ScriptedAnim_Finish, Actor_Generic_Suspend, Actor_Generic_Resume,
     Actor_ScriptedAnim_Think, Actor_Generic_Touch, Actor_Generic_Pain},
    /* AIS_CUSTOMANIM */
    {Actor_CustomAnim_Start, Actor_Generic_Finish, Actor_Generic_Suspend, Actor_Generic_Resume,
     Actor_CustomAnim_Think, Actor_Generic_Touch, Actor_Generic_Pain},
    /* AIS_NEGOTIATION */
    {Actor_Negotiation_Start, Actor_Generic_Finish, Actor_Generic_Suspend, Actor_Generic_Resume,
     Actor_Negotiation_Think, Actor_Generic_Touch, Actor_Generic_Pain},
};

// A dog never turns to a turret, answers a grenade or arrives at cover: those rows stay empty.
const ai_funcs_t AIDogFuncTable[AIS_COUNT] = {
    /* AIS_INVALID */ {},
    /* AIS_EXPOSED */
    {Actor_Dog_Exposed_Start, Actor_Dog_Exposed_Finish, Actor_Dog_Exposed_Suspend, Actor_Generic_Resume,
     Actor_Dog_Exposed_Think, Actor_Exposed_Touch, Actor_Generic_Pain},
    /* AIS_TURRET */ {},
    /* AIS_GRENADE_RESPONSE */ {},
    /* AIS_BADPLACE_FLEE */ AIHumanFuncTable[AIS_BADPLACE_FLEE],
    /* AIS_COVERARRIVAL */ {},
    /* AIS_DEATH */ AIHumanFuncTable[AIS_DEATH],
    /* AIS_PAIN */ AIHumanFuncTable[AIS_PAIN],
    /* AIS_SCRIPTEDANIM */ AIHumanFuncTable[AIS_SCRIPTEDANIM],
    /* AIS_CUSTOMANIM */ AIHumanFuncTable[AIS_CUSTOMANIM],
    /* AIS_NEGOTIATION */ AIHumanFuncTable[AIS_NEGOTIATION],
};

// Species picks the table and state picks the row within it, so the order here must match the
// species numbering and both tables need AIS_COUNT rows.
const ai_funcs_t* AIFuncTable[MAX_AI_SPECIES] = {AIHumanFuncTable, AIDogFuncTable};

// The unsigned casts turn a negative index into a huge one, so a single comparison rejects both
// ends of the range. Null means an index out of range; an unused row still gives a valid pointer
// to empty handlers. A dog in AIS_TURRET gets such a row, which is why callers test both the row
// and the handler.
const ai_funcs_t* Actor_GetStateFuncs(const actor_s* self, ai_state_t state)
{
    if (static_cast<unsigned int>(self->species) >= MAX_AI_SPECIES ||
        static_cast<unsigned int>(state) >= AIS_COUNT)
        return nullptr;
    return &AIFuncTable[self->species][state];
}

// While this holds, Actor_Think leaves a delayed death pending.
bool Actor_InScriptedState(const actor_s* self)
{
    return Actor_IsStateOnStack(self, AIS_SCRIPTEDANIM) || Actor_IsStateOnStack(self, AIS_NEGOTIATION);
}

// ---- the think -----------------------------------------------------------------------------------------

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int NODE_SPAWNFLAG_ANGLE_BINDING = 0x8000;

// A range test, so it relies on the ragdoll types being numbered contiguously up to
// TR_RAGDOLL_INTERPOLATE.
bool IsRagdollTrajectory(trType_t type)
{
    return type >= TR_FIRST_RAGDOLL && type <= TR_RAGDOLL_INTERPOLATE;
}

// Exact comparison without tolerance: the smallest drift counts as a change, and a component that
// is not a number differs even from itself.
bool VectorsDiffer(const float* a, const float* b)
{
    return a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
}

// The destination must hold 64 chars. strncpy adds no terminator when the source fills the count,
// hence the explicit one: a 70-character name keeps its first 63. A null source gives an empty
// name.
void CopyName(char* to, const char* from)
{
    std::strncpy(to, from ? from : "", 63);
    to[63] = '\0';
}
} // namespace

actor_think_result_t Actor_CallThink(actor_s* self)
{
    // Pending transitions are applied before the state stack is read below, so the handler that
    // runs belongs to the state the actor has settled in.
    if (self->transitionCount)
        Actor_ThinkStateTransitions(self);
    Actor_UpdateCloseEnt(self);
    CM_CheckForTraps(self->ent);
    const ai_funcs_t* funcs = Actor_GetStateFuncs(self, self->eState[self->stateLevel]);
    if (!funcs || !funcs->pfnThink)
        return ACTOR_THINK_DONE;
    return funcs->pfnThink(self);
}

// Runs the state think first, then publishes its result: cached origin, networked trajectory,
// world link, prone and look-at, and last the deaths, triggers and notifies that may run other
// code. A path that keeps the entity must set nextthink again; the paths that free it return at
// once, because ent is no longer valid.
void Actor_Think(gentity_s* ent)
{
    // With AI switched off the actor does nothing but reschedule itself, so it picks up again at
    // its next think once the switch is back on.
    if (!g_ai->current.enabled)
    {
        ent->nextthink = level.time + 50;
        return;
    }
    if (!Com_GetServerDObj(ent->s.number))
    {
        Com_Printf(CON_CHANNEL_AI, "^3Deleting AI without a model.\n");
        G_FreeEntity(ent);
        return;
    }
    actor_s* self = ent->actor;
    sentient_s* sentient = self->sentient;
    Actor_DecaySuppressionLines(self);
    if (self->Physics.bIsAlive)
        Actor_UpdatePileUp(self);

    // A state that keeps asking for a repeat (a change of state that changes back) would hold the server
    // frame forever: after the cap the actor finishes its frame and thinks again next frame.
    actor_think_result_t result = Actor_CallThink(self);
    // The first call is made outside the loop, so a state can think up to ACTOR_MAX_THINK_REPEATS
    // + 1 times in one frame.
    for (int repeats = 0; result == ACTOR_THINK_REPEAT && repeats < ACTOR_MAX_THINK_REPEATS; ++repeats)
        result = Actor_CallThink(self);
    if (result == ACTOR_THINK_REPEAT)
        result = ACTOR_THINK_DONE;

    // The state think may have freed the entity (a script deleting it in a notify).
    if (!ent->r.inuse || ent->actor != self)
        return;

    // Must be computed before oldOrigin is overwritten below. The overwrite itself waits until
    // after the state think, because Actor_PostThink uses oldOrigin as the start of this frame's
    // travel.
    const bool originChanged = VectorsDiffer(ent->r.currentOrigin, sentient->oldOrigin);
    sentient->originChanged = originChanged;
    for (int i = 0; i < 3; ++i)
        sentient->oldOrigin[i] = ent->r.currentOrigin[i];

    // The trajectory deltas carry the placement of the scripted animation: row 3 of its axis is
    // the position, and the rotation is sent as angles.
    if (ent->scripted)
    {
        for (int i = 0; i < 3; ++i)
            ent->s.lerp.pos.trDelta[i] = ent->scripted->axis[3][i];
        AxisToAngles(ent->scripted->axis, ent->s.lerp.apos.trDelta);
    }
    // A ragdoll trajectory stays in the ragdoll family; plain TR_INTERPOLATE would drop that
    // distinction. The angles below follow the same rule.
    ent->s.lerp.pos.trType =
        IsRagdollTrajectory(ent->s.lerp.pos.trType) ? TR_RAGDOLL_INTERPOLATE : TR_INTERPOLATE;
    for (int i = 0; i < 3; ++i)
        ent->s.lerp.pos.trBase[i] = ent->r.currentOrigin[i];
    // trBase still holds the angles published by the previous think, so the comparison has to come
    // before the copy below.
    const bool anglesChanged = VectorsDiffer(ent->r.currentAngles, ent->s.lerp.apos.trBase);
    ent->s.lerp.apos.trType =
        IsRagdollTrajectory(ent->s.lerp.apos.trType) ? TR_RAGDOLL_INTERPOLATE : TR_INTERPOLATE;
    for (int i = 0; i < 3; ++i)
        ent->s.lerp.apos.trBase[i] = ent->r.currentAngles[i];
    const bool updateProne = originChanged || anglesChanged;

    // The world link depends on the position, so a moved entity is linked again before the trigger
    // touching further down. An actor that stood still skips the cost.
    if (originChanged)
    {
        SV_LinkEntity(ent);
        Actor_PostPhysics(&self->Physics);
    }
    if (Sentient_NearestNodeDirty(sentient, originChanged))
        Sentient_InvalidateNearestNode(sentient);
    Sentient_BanNearNodes(sentient);

    if (BG_ActorIsProne(&self->ProneInfo, level.time))
    {
        if (updateProne)
            Actor_UpdateProneInformation(self, 1);
    }
    else
    {
        // Cleared on each think that finds the actor not prone, so the physics flag cannot outlast
        // the prone pose.
        self->Physics.prone = false;
    }
    Actor_UpdateLookAt(self);

    // The death waits until no scripted or negotiation state is on the stack. The damage is one
    // more than the remaining health: at 100 health it deals 101.
    if (self->delayedDeath && !Actor_InScriptedState(self))
    {
        G_Damage(ent, nullptr, nullptr, nullptr, ent->r.currentOrigin, ent->health + 1, 0, MOD_UNKNOWN, -1,
                 HITLOC_HEAD, 0, 0);
        // Damage can end in the entity being freed. The slot may also have been reused by then, so
        // inuse alone is not enough and the actor pointer is compared too.
        if (!ent->r.inuse || ent->actor != self)
            return;
    }
    if (self->Physics.bIsAlive && !self->ignoreTriggers)
        G_DoTouchTriggers(ent);
    // An actor on its way to the body queue sends no goal or run-to notifies.
    if (result != ACTOR_THINK_MOVE_TO_BODY_QUEUE)
        Actor_CheckNotify(self);
    Actor_UpdateActorInfo(ent);
    // If no corpse could be made, the entity is freed instead of being left to think; on success
    // it falls through and is rescheduled.
    if (result == ACTOR_THINK_MOVE_TO_BODY_QUEUE && !Actor_BecomeCorpse(ent))
    {
        G_FreeEntity(ent);
        return;
    }
    ent->nextthink = level.time + 50;
}

// ---- perception and movement shared by the state thinks -----------------------------------------------

bool Actor_ShouldRunVisibilityCheck(actor_s* self)
{
    // Two gates follow: a count of calls per actor that grows with distance, and a budget per
    // frame shared by the actors. A maximum of 1 or less bypasses both and leaves their counters
    // untouched.
    const int maxTicks = ai_visibility_limiter_max->current.integer;
    if (maxTicks <= 1)
        return true;
    const float* at = self->ent->r.currentOrigin;
    // Distance is measured from the first client alone. Without clients the actor is measured
    // against itself, which gives 0 and so the shortest wait.
    const float* from = level.clients ? level.clients[0].ps.origin : at;
    const float d[3] = {at[0] - from[0], at[1] - from[1], at[2] - from[2]};
    const float dist = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const int minTicks = ai_visibility_limiter_min->current.integer;
    // The frame budget is sized so that MAX_GAME_ACTORS actors, each waiting the minimum number of
    // ticks, would fit when spread evenly over those ticks.
    const int grants = MAX_GAME_ACTORS / minTicks;
    // The second distance setting is a span beyond the first, not an absolute range. With settings
    // 500 and 2000, a distance of 1500 gives 0.5 and the ratio reaches 1 at 2500. With 2 and 10
    // ticks, 0.5 then gives a limit of 1 + 5 = 6.
    float ratio = (dist - ai_visibility_limiter_min_dist->current.value) /
                  ai_visibility_limiter_max_dist->current.value;
    ratio = ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
    // A place that is not a number (a script can put an actor anywhere) gives no ratio: the actor is
    // checked at once, as the nearest are.
    const int tickLimit =
        Q_ClampedInt(static_cast<float>(minTicks) * (1.0f - ratio) + static_cast<float>(maxTicks) * ratio);
    ++self->iTraceCountLimiter;
    if (self->iTraceCountLimiter < tickLimit)
        return false;
    // A refusal here leaves the counter at or above the limit, so the actor asks again on its next
    // call instead of starting a new wait.
    if (level.visibilityChecksThisFrame >= grants)
        return false;
    self->iTraceCountLimiter = 0;
    ++level.visibilityChecksThisFrame;
    return true;
}

void Actor_PreThink(actor_s* self)
{
    // State thinks can repeat within a frame, and the time stamp keeps perception to one pass.
    // Stamp 0 is exempt because it cannot be told apart from an actor that has not yet been
    // stamped.
    if (self->preThinkTime == level.time && self->preThinkTime != 0)
        return;
    // Returns before the stamp is written, so a repeated think in the same frame can still
    // perceive if the flash has ended by then.
    if (self->flashBanged)
        return;
    self->preThinkTime = level.time;
    if (sentient_s* favorite = self->pFavoriteEnemy.sentient())
        Actor_GetPerfectInfo(self, favorite);
    // Sight is the rationed step. When it is refused, threat selection below still runs, working
    // from what was recorded earlier.
    if (Actor_ShouldRunVisibilityCheck(self))
        Actor_UpdateSight(self);
    Actor_UpdateThreat(self);
    Actor_UpdateLastEnemySightPos(self);
}

void Actor_PostThink(actor_s* self)
{
    // Has to come first: the path update below reads currentOrigin as the end of this frame's
    // travel.
    Actor_UpdateOriginAndAngles(self);
    // When the move code does not drive the actor, its position changes without the path being
    // followed, so the lookahead is brought up to date from the distance actually covered.
    if (self->eAnimMode != AI_ANIM_MOVE_CODE && self->Path.wPathLen)
        Path_UpdateLookahead_NonCodeMove(&self->Path, self->sentient->oldOrigin, self->ent->r.currentOrigin);
    Actor_CheckNodeClaim(self);
    Actor_CheckClearNodeClaimCloseEnt(self);
}

// ---- notifies ------------------------------------------------------------------------------------------

bool Actor_CheckGoalNotify(actor_s* self)
{
    if (!Actor_IsAtScriptGoal(self))
        return false;
    // Facing matters only when the script gives no orientation and the code orients the actor to
    // its goal. Otherwise arriving is enough.
    if (self->ScriptOrient.eMode != AI_ORIENT_INVALID || self->CodeOrient.eMode != AI_ORIENT_TO_GOAL)
        return true;
    const pathnode_t* node = self->sentient->pClaimedNode;
    if (!node)
        return true;
    const nodeType type = node->constant.type;
    // Relies on the cover and concealment types being numbered contiguously. These nodes and
    // turrets count as reached whatever the facing.
    if ((type >= NODE_COVER_STAND && type <= NODE_CONCEALMENT_PRONE) || type == NODE_TURRET)
        return true;
    if (!(node->constant.spawnflags & NODE_SPAWNFLAG_ANGLE_BINDING))
        return true;
    const float d = self->ent->r.currentAngles[1] - node->constant.fAngle;
    // Wraps the difference into -180 to 180 so that headings on either side of north compare as
    // close. Facing 355 with a node at 5 gives d = 350; 350/360 rounds to 1 turn, leaving -10,
    // which is within the 20 degree limit.
    const float diff = 360.0f * (d / 360.0f - floorf(d / 360.0f + 0.5f));
    return fabsf(diff) <= 20.0f;
}

void Actor_CheckNotify(actor_s* self)
{
    gentity_s* ent = self->ent;
    // Nothing is latched here, so the notify is sent again on each think for which the check
    // holds. The run-to notify below clears its flag and fires once per request.
    if (Actor_CheckGoalNotify(self))
        Scr_Notify(ent, scr_const.goal, 0);
    if (self->arrivalInfo.animscriptOverrideRunTo &&
        Actor_PointAt(ent->r.currentOrigin, self->arrivalInfo.animscriptOverrideRunToPos))
    {
        Scr_Notify(ent, scr_const.runto_arrived, 0);
        self->arrivalInfo.animscriptOverrideRunTo = 0;
    }
}

// ---- the client-side record ----------------------------------------------------------------------------

void Actor_UpdateActorInfo(gentity_s* ent)
{
    actor_s* self = ent->actor;
    const int index = G_GetActorIndex(self);
    // The same facts go into two records: info holds names as text, while self->as holds indices
    // and doubles as the memory of what was last written. Update them together, or the change
    // tests below will skip a stale name.
    actorInfo_t& info = level_bgs.actorinfo[index];
    info.actorNum = index;
    info.entityNum = ent->s.number;
    self->as.actorIndex = index;
    self->as.entityNum = ent->s.number;
    self->as.team = self->sentient->eTeam;

    // Attachment and scripted animation are reset before being filled in, so a detached actor or a
    // finished animation does not leave old values behind.
    info.attachedEntNum = ENTITYNUM_NONE;
    self->as.attachedEntNum = ENTITYNUM_NONE;
    info.attachedTagName[0] = '\0';
    self->as.attachedTagIndex = 0;
    info.animScriptedAnim = 0;
    self->as.animScriptedAnim = 0;
    if (const tagInfo_s* tag = ent->tagInfo)
    {
        const gentity_s* parent = tag->parent;
        // A parent that is not sent to clients, or is an MG42, is not reported, and the actor then
        // reads as unattached.
        if (!(parent->r.svFlags & SVF_NOCLIENT) && parent->s.eType != ET_MG42)
        {
            info.attachedEntNum = parent->s.number;
            self->as.attachedEntNum = parent->s.number;
            if (tag->name)
            {
                const int tagIndex = G_TagIndex(SL_ConvertToString(tag->name, SV));
                // Index 0 means no tag, so both records keep the cleared values from above.
                if (tagIndex)
                {
                    self->as.attachedTagIndex = tagIndex;
                    CopyName(info.attachedTagName, SL_ConvertToString(tag->name, SV));
                }
            }
        }
    }
    if (ent->scripted)
    {
        info.animScriptedAnim = ent->scripted->anim;
        self->as.animScriptedAnim = ent->scripted->anim;
    }
    ent->s.lerp.u.actor.index = index;

    // Names are looked up and copied only when the index differs from the recorded one, which
    // spares the string work on most thinks.
    if (ent->model != self->as.modelindex)
    {
        self->as.modelindex = ent->model;
        CopyName(info.model, SL_ConvertToString(G_ModelName(ent->model), SV));
    }
    for (int i = 0; i < MAX_ANIM_ATTACH_MODELS; ++i)
    {
        const uint16_t model = ent->attachModelNames[i];
        // Clearing the indices along with the names matters: if the same model is attached again
        // later, it counts as a change and its name is copied back.
        if (!model)
        {
            info.attachModelNames[i][0] = '\0';
            info.attachTagNames[i][0] = '\0';
            self->as.attachModelIndex[i] = 0;
            self->as.attachTagIndex[i] = 0;
            continue;
        }
        if (model != self->as.attachModelIndex[i])
        {
            self->as.attachModelIndex[i] = model;
            CopyName(info.attachModelNames[i], SL_ConvertToString(G_ModelName(model), SV));
        }
        const uint16_t tagName = ent->attachTagNames[i];
        const int tagIndex = tagName ? G_TagIndex(SL_ConvertToString(tagName, SV)) : 0;
        // The tag is compared separately from the model, so moving the same model to another tag
        // still updates the record.
        if (tagIndex != self->as.attachTagIndex[i])
        {
            self->as.attachTagIndex[i] = tagIndex;
            CopyName(info.attachTagNames[i], tagName ? SL_ConvertToString(tagName, SV) : "");
        }
    }
}

// ---- entity handlers -----------------------------------------------------------------------------------

void Actor_Touch(gentity_s* self, gentity_s* other, int touched)
{
    actor_s* actor = self->actor;
    // The touch goes to the state on top of the stack; suspended states below it do not hear of
    // it.
    const ai_funcs_t* funcs = Actor_GetStateFuncs(actor, actor->eState[actor->stateLevel]);
    if (funcs && funcs->pfnTouch)
        funcs->pfnTouch(actor, other);
}

void actor_controller(const gentity_s* self, int* partBits)
{
    actor_s* actor = self->actor;
    // An actor that is not prone gets no adjustment, and its bones stay as the animation sets
    // them.
    if (!actor || !BG_ActorIsProne(&actor->ProneInfo, level.time))
        return;
    gentity_s* ent = const_cast<gentity_s*>(self);
    // Claims part 0, which is why the first matrix of the array is the one written below.
    SV_DObjSetRotTransIndex(ent, partBits, 0);
    DObjAnimMat* mat = SV_DObjGetRotTransArray(ent);
    if (!mat)
        return;
    const float a = actor->ProneInfo.fTorsoPitch * BG_GetActorProneFraction(&actor->ProneInfo, level.time);
    // A quaternion takes half the angle in radians, hence pi/360 instead of pi/180. A torso pitch
    // of 30 at prone fraction 0.5 gives a = 15 and half = 0.131, so the quaternion is about (0,
    // 0.131, 0, 0.991), a turn about the Y axis.
    const float half = a * (3.14159265358979f / 360.0f);
    const float quat[4] = {0.0f, sinf(half), 0.0f, cosf(half)};
    for (int i = 0; i < 4; ++i)
        mat->quat[i] = quat[i];
    // The translation is written as well, so that the matrix carries rotation alone and no
    // leftover offset.
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    DObjSetTrans(mat, zero);
}
