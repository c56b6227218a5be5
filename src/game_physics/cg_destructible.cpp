// The client's half of destructibles: the model list of each destructible entity from its piece stages,
// the piece health that the server's hit events bring, the damage the client applies itself to client-only
// destructibles, and the breaks that throw pieces off as props with their effects and sounds.
#include "game_physics/destructible.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "bgame/bg_public.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_event.h"
#include "cgame/cg_explosions.h"
#include "cgame/cg_ik.h"
#include "cgame/cg_local.h"
#include "cgame/cg_view.h"
#include "client/cl_parse.h"
#include "collision/cm_physconstraint.h"
#include "core/call_trace.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "effects/fx_dynent.h"
#include "effects/fx_system.h"
#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "game/g_random.h"
#include "vehicle/ferrox_vehicle.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int DESTRUCTIBLE_LOOP_FADE_MSEC = 1000;
constexpr int CON_CHANNEL_DESTRUCTIBLE_WARNING = 21;

// Null when there is no entity, no destructible or no definition, so one non-null answer also
// proves that cent->destructible can be used.
DestructibleDef* CG_Def(const centity_s* cent)
{
    return cent && cent->destructible ? cent->destructible->ddef : nullptr;
}

int CG_EntNum(const centity_s* cent)
{
    return cent->nextState.number;
}

int CG_LocalClient(const centity_s* cent)
{
    return cent->destructible ? cent->destructible->clientNum : cent->pose.localClientNum;
}

const PhysConstraint* CG_FirstConstraint(const DestructiblePiece& piece)
{
    return piece.physConstraints && piece.physConstraints->count ? &piece.physConstraints->data[0] : nullptr;
}

// Loops over per-piece data use this count, so a definition with more pieces than the maximum has
// the surplus ignored.
int CG_NumPieces(const DestructibleDef* ddef)
{
    return ddef->numPieces < DESTRUCTIBLE_MAX_PIECES ? ddef->numPieces : DESTRUCTIBLE_MAX_PIECES;
}

// Piece 0's first stage, the model a destructible's animated object is made from before its list is built.
XModel* CG_FirstPieceModel(const DestructibleDef* ddef)
{
    return ddef->numPieces > 0 ? ddef->pieces[0].dmodels[0].model : nullptr;
}

void CG_RebuildDObjNow(centity_s* cent)
{
    const DestructibleDef* ddef = CG_Def(cent);
    CG_PreProcess_GetDObj(CG_LocalClient(cent), CG_EntNum(cent), cent->nextState.eType,
                          CG_FirstPieceModel(ddef), cent->nextState.animtreeIndex);
}

// The first damage of a destructible drawn whole leaves its combined model for the piece models, for good.
void CG_SwitchToPieceModels(centity_s* cent, bool rebuildNow)
{
    Destructible* d = cent->destructible;
    if (!d->ddef->baseModel || (d->flags & DESTRUCTIBLE_PIECE_MODELS))
        return;
    // The flag goes first because CG_DestructibleUpdate reads it to choose between the combined
    // model and the pieces. An immediate rebuild lets the caller look up piece bones in the same
    // call.
    d->flags |= DESTRUCTIBLE_PIECE_MODELS;
    CG_DestructibleUpdateDObj(cent);
    if (rebuildNow)
        CG_RebuildDObjNow(cent);
}

// The point a blast measures a piece from: the centre of its stage-0 bounds on its bone, or the entity's
// origin for a piece without a bone (also one whose bone has no name, and an entity not yet drawn).
void CG_PiecePoint(const centity_s* cent, const DestructiblePiece& piece, float* out)
{
    // Set before the lookups, so that each early return below leaves the entity's origin as the
    // answer.
    out[0] = cent->pose.origin[0];
    out[1] = cent->pose.origin[1];
    out[2] = cent->pose.origin[2];
    if (!piece.attachBone || !piece.attachBoneHash)
        return;
    DObj_s* obj = Com_GetClientDObj(CG_EntNum(cent), CG_LocalClient(cent));
    float axis[3][3], origin[3];
    if (!obj || !CG_DObjGetWorldTagMatrix(&cent->pose, obj, piece.attachBoneHash, axis, origin))
        return;
    const XModel* model = piece.dmodels[0].model;
    float centre[3] = {};
    if (model)
        for (int i = 0; i < 3; ++i)
            centre[i] = 0.5f * (model->mins[i] + model->maxs[i]);
    // Turns the local centre into world space. With the bone at (100, 0, 0), a centre of (0, 0,
    // 10) and a third axis of (1, 0, 0), the point is (110, 0, 0).
    for (int i = 0; i < 3; ++i)
        out[i] = origin[i] + centre[0] * axis[0][i] + centre[1] * axis[1][i] + centre[2] * axis[2][i];
}

void CG_BlastDir(const float* from, const float* to, float* dir)
{
    const float delta[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float len2 = delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2];
    // The limit is on the squared length, about 0.03 units of distance. Closer than that the
    // direction would be meaningless or a division by zero, so straight up is used.
    if (len2 > 0.001f)
    {
        const float inv = 1.0f / std::sqrt(len2);
        dir[0] = delta[0] * inv;
        dir[1] = delta[1] * inv;
        dir[2] = delta[2] * inv;
    }
    else
    {
        dir[0] = 0.0f;
        dir[1] = 0.0f;
        dir[2] = 1.0f;
    }
}

int CG_Time(int localClientNum)
{
    return cgArray && localClientNum < CG_MAX_LOCAL_CLIENTS ? cgArray[localClientNum].time : 0;
}

float CG_BulletForce()
{
    return dynEnt_bulletForce ? dynEnt_bulletForce->current.value : 0.0f;
}

// Throws one model off the piece as a prop, pushed by the piece's launch constraint or by the hit.
void CG_ThrowOff(centity_s* self, const DestructiblePiece& piece, XModel* model, float* origin,
                 float (*axis)[3], const float* hitp, const float* hitd, int mod, bool isVehicle,
                 bool burning)
{
    // Warns and throws nothing; callers see to it that model is not null.
    if (!model->physPreset)
    {
        Com_PrintWarning(CON_CHANNEL_DESTRUCTIBLE_WARNING,
                         "Spawn model %s for destructible %s doesn't have physPreset.", model->name,
                         CG_Def(self)->name);
        return;
    }
    // Copies, because one break can throw several models with the same hit and each may alter its
    // push.
    float pushDir[3] = {hitd[0], hitd[1], hitd[2]};
    float pushAt[3] = {hitp[0], hitp[1], hitp[2]};
    const PhysConstraint* constraint = CG_FirstConstraint(piece);
    // A launch constraint replaces the hit's direction: its scale holds angles added to the
    // entity's, its power the strength. With no pitch, entity yaw 90 plus scale yaw 90 at power
    // 200 pushes along (-200, 0, 0).
    if (constraint && constraint->type == CONSTRAINT_LAUNCH)
    {
        const float angles[3] = {self->pose.angles[0] + constraint->scale[0],
                                 self->pose.angles[1] + constraint->scale[1],
                                 self->pose.angles[2] + constraint->scale[2]};
        float forward[3];
        AngleVectors(angles, forward, nullptr, nullptr);
        for (int i = 0; i < 3; ++i)
            pushDir[i] = forward[i] * constraint->power;
        // Each axis moves the push point by up to spin_scale, so the push can miss the centre and
        // set the piece turning.
        for (int i = 0; i < 3; ++i)
            pushAt[i] = hitp[i] + constraint->spin_scale * G_flrand(-1.0f, 1.0f);
    }
    const uint16_t id = CG_DestructibleSpawnDynEnt(model, origin, axis, pushAt, pushDir, mod, isVehicle);
    if (id == DYNENT_INVALID_ID || !burning)
        return;
    DynEntCl_SetBurning(id, DYNENT_DRAW_MODEL, true);
    // Carries the parent's burnt share over, so the loose piece looks as charred as the body it
    // left.
    DynEntCl_SetBurnFrac(id, DYNENT_DRAW_MODEL, CG_DestructibleGetBurnFrac(self->destructible));
}
} // namespace

// ---- the model list -----------------------------------------------------------------------------------

void CG_DestructibleUpdateDObj(centity_s* cent)
{
    COM_TRACE_CALL();
    if (!cent || !cgArray)
        return;
    const int entnum = CG_EntNum(cent);
    const int localClientNum = CG_LocalClient(cent);
    if (entnum < 0 || entnum >= CG_ENTITY_CACHE_COUNT || localClientNum >= CG_MAX_LOCAL_CLIENTS)
        return;
    cg_s& cgameGlob = cgArray[localClientNum];
    // Builds nothing itself: the dirty flag and the forgotten last model make the next pass over
    // the entity build its model list anew.
    cgameGlob.bEntityDObjDirty[entnum] = true;
    cgameGlob.pEntityLastXModel[entnum] = nullptr;
}

// Fills in the model list of one destructible and returns its new length. An entity that is not a
// vehicle or script mover flagged as destructible, or whose definition cannot be found, keeps the
// caller's list and count. The first successful call also creates the Destructible where there is
// none and sets its piece health.
int CG_DestructibleUpdate(centity_s* ent, DObjModel_s* models, unsigned numModels, int localClientNum)
{
    const int count = static_cast<int>(numModels);
    const entityState_s& es = ent->nextState;
    if (!(es.lerp.eFlags & EF_DESTRUCTIBLE_ENTITY) || (es.eType != ET_VEHICLE && es.eType != ET_SCRIPTMOVER))
        return count;

    Destructible* d = ent->destructible;
    DestructibleDef* ddef = d ? d->ddef : nullptr;
    if (!ddef)
    {
        // The server names the definition by a number that indexes the destructibles' config strings.
        if (es.un1.destructibleid >= MAX_CS_DESTRUCTIBLES)
            return count;
        const char* name = CL_GetConfigString(localClientNum, CS_DESTRUCTIBLES + es.un1.destructibleid);
        ddef = name && *name ? DestructibleDefPrecache(name) : nullptr;
        if (!ddef)
            return count;
        if (d)
            d->ddef = ddef;
    }
    // Only taken once the definition is known, so an unresolved name does not use up a free
    // destructible.
    if (!d)
    {
        d = CG_GetFreeDestructible(localClientNum, es.number);
        d->ddef = ddef;
        d->entNum = es.number;
        d->clientNum = static_cast<uint8_t>(localClientNum);
        ent->destructible = d;
    }

    const int numPieces = CG_NumPieces(ddef);
    // Stored piece health waiting for this entity, if any. It overrides the definition's full
    // health on the first build and is removed at the end.
    destructible_gamestate* joined = Destructible_FindGameState(localClientNum, es.number);
    // Later rebuilds must skip this, or each change of stage would heal the pieces and put out
    // their fire.
    if (!(d->flags & DESTRUCTIBLE_INITIALISED))
    {
        for (int i = 0; i < numPieces; ++i)
        {
            d->pieceHealth[i] = static_cast<int16_t>(ddef->pieces[i].health);
            if (joined && i < joined->numPieces)
                d->pieceHealth[i] = joined->health[i];
        }
        std::memset(d->burnData, 0, sizeof(d->burnData));
    }

    int out = count;
    if ((d->flags & DESTRUCTIBLE_PIECE_MODELS) || !ddef->baseModel)
    {
        for (int i = 0; i < numPieces; ++i)
        {
            const DestructiblePiece& piece = ddef->pieces[i];
            if (piece.enableLabel && CG_IsDestructiblePieceDisabled(piece.enableLabel))
                continue;
            // A negative stage means the piece is gone and gets no model. Slots are therefore not
            // piece numbers: with piece 1 gone, piece 2 can take slot 1.
            const int stage = Destructible_GetStage(ddef, i, d->pieceHealth[i]);
            if (stage < 0)
                continue;
            const DestructibleModel& dmodel = piece.dmodels[stage];
            // Piece 0 is the root: it takes slot 0 without a bone and the others hang on it. Its
            // stage also decides the entity's looping sound.
            if (i == 0)
            {
                models[0] = {dmodel.model, 0, false};
                LoopSound& loop = ent->nextState.loopSound;
                if (dmodel.loopSound)
                {
                    const int alias =
                        CL_FindConfigStringIndex(localClientNum, dmodel.loopSound, CS_SOUND_ALIASES,
                                                 CS_SOUND_ALIASES + MAX_SOUND_ALIASES);
                    if (alias > 0)
                        loop = {static_cast<uint16_t>(alias), DESTRUCTIBLE_LOOP_FADE_MSEC};
                }
                else
                {
                    // Sound 0 with a fade time asks for the earlier loop to end over 1000 ms
                    // rather than be cut.
                    loop = {0, DESTRUCTIBLE_LOOP_FADE_MSEC};
                }
                if (out < 1)
                    out = 1;
                continue;
            }
            if (out >= DOBJ_MAX_MODELS)
                continue;
            // A piece without a named bone hangs on the first bone of the root model, which is why
            // piece 0 has to be placed first. If that model has no bones either, the bone stays 0.
            uint16_t bone = 0;
            if (piece.attachBone)
                bone = piece.attachBoneHash;
            else if (models[0].model && models[0].model->numBones && models[0].model->boneNames)
                bone = models[0].model->boneNames[0];
            models[out++] = {dmodel.model, bone, false};
        }
    }
    else
    {
        // Not yet switched to pieces: one combined model replaces whatever the caller had listed.
        models[0] = {ddef->baseModel, 0, false};
        out = 1;
    }

    if (joined)
        Destructible_RemoveGameState(localClientNum, joined);
    d->flags |= DESTRUCTIBLE_INITIALISED;
    return out;
}

XModel* CG_DestructibleEntityModel(const DestructibleDef* ddef)
{
    if (!ddef)
        return nullptr;
    return ddef->baseModel ? ddef->baseModel : CG_FirstPieceModel(ddef);
}

// Gives a local entity the state a server would otherwise send, so that CG_DestructibleUpdate
// accepts it: the script mover type, the destructible flag and the definition, set directly
// instead of through a config string.
void CG_DestructibleClientOnlyCreate(centity_s* ent, DestructibleDef* ddef)
{
    if (!ent || !ddef)
        return;
    const int localClientNum = ent->pose.localClientNum;
    entityState_s& es = ent->nextState;
    Destructible* d = CG_GetFreeDestructible(localClientNum, es.number);
    d->ddef = ddef;
    d->entNum = es.number;
    d->clientNum = static_cast<uint8_t>(localClientNum);
    ent->destructible = d;
    es.eType = ET_SCRIPTMOVER;
    // Current and next state get the same pose, so interpolating between them keeps the entity
    // still.
    for (int i = 0; i < 3; ++i)
    {
        es.lerp.pos.trBase[i] = ent->pose.origin[i];
        es.lerp.apos.trBase[i] = ent->pose.angles[i];
        ent->currentState.pos.trBase[i] = ent->pose.origin[i];
        ent->currentState.apos.trBase[i] = ent->pose.angles[i];
    }
    es.lerp.eFlags |= EF_DESTRUCTIBLE_ENTITY;
    ent->currentState.eFlags |= EF_DESTRUCTIBLE_ENTITY;
    CG_PreProcess_GetDObj(localClientNum, es.number, ET_SCRIPTMOVER, CG_FirstPieceModel(ddef),
                          es.animtreeIndex);
}

// ---- damage -------------------------------------------------------------------------------------------

void CG_DestructibleDamage(centity_s* self, const centity_s*, const float* dir, const float* point,
                           int damage, int mod, unsigned modelIndex, unsigned partName)
{
    COM_TRACE_CALL_ARGS("%d %d %u %u", damage, mod, modelIndex, partName);
    DestructibleDef* ddef = CG_Def(self);
    if (!ddef || ddef->numPieces <= 0)
        return;
    const bool clientOnly = ddef->clientOnly != 0;
    CG_SwitchToPieceModels(self, clientOnly);
    unsigned char index = 0;
    // A hit that cannot be matched to a piece goes to piece 0.
    if (!CG_Destructible_GetPieceIndexFromPartAndModelIndex(self, ddef, static_cast<int>(modelIndex),
                                                            partName, &index) ||
        index >= ddef->numPieces)
        index = 0;
    Destructible* d = self->destructible;
    // Passing the piece's present health back as its new health keeps the stage, so neither a
    // break nor a damage sound can follow.
    if (!clientOnly)
    {
        // The server decides the health; its hit event brings it. Here the piece only shakes, catches and
        // swings.
        CG_DestructibleDamage(self, dir, point, index, d->pieceHealth[index], mod, false);
        return;
    }
    bool changed = false;
    // Fire reaches the pieces one by one, each with its own roll: damage 10 takes 1 to 10 from a
    // piece. Other damage goes first to the piece that was hit.
    if (mod == MOD_BURNED)
    {
        // A burn of no damage takes nothing (a random amount from 1 to 0 is none).
        if (damage > 0)
            for (int i = 0; i < CG_NumPieces(ddef); ++i)
                changed |= CG_DamagePiece(self, static_cast<unsigned char>(i), G_rand() % damage + 1, point,
                                          dir, mod, true);
    }
    else
    {
        const int amount =
            static_cast<int>(static_cast<float>(damage) * ddef->pieces[index].bulletDamageScale);
        changed = CG_DamagePiece(self, index, amount, point, dir, mod, true);
    }
    if (changed)
        CG_DestructibleUpdateDObj(self);
}

namespace
{
// A definition whose pieces name each other as parents would pass damage round for ever; a chain of
// children is at most as long as the pieces are many.
bool CG_DamagePieceAtDepth(centity_s* self, unsigned char index, int damage, const float* point,
                           const float* dir, int mod, bool damageChildren, int depth)
{
    DestructibleDef* ddef = CG_Def(self);
    if (!ddef || index >= CG_NumPieces(ddef))
        return false;
    Destructible* d = self->destructible;
    int next;
    const bool held = !Destructible_HealthAfterDamage(ddef, index, d->pieceHealth[index], damage, mod, &next);

    // Comes before the held test, so a piece that loses no health to a blast or fire can still be
    // set alight.
    if (mod == MOD_EXPLOSIVE || mod == MOD_BURNED)
        CG_DestructibleSetBurn(self, d, index, true);
    // A held piece also shields its children, since the sharing below is not reached.
    if (held)
        return false;

    if (next < d->pieceHealth[index])
        destructible_runCounts.clientDamage += d->pieceHealth[index] - next;
    bool changed = CG_DestructibleDamage(self, dir, point, index, next, mod, false);
    if (damageChildren)
    {
        for (int j = 0; j < CG_NumPieces(ddef); ++j)
        {
            const DestructiblePiece& child = ddef->pieces[j];
            // The first test keeps a piece that names itself as parent from being hit again.
            if (j == index || child.parentPiece != index)
                continue;
            // A fraction despite its name: 100 at 0.5 passes on 50. 3 at 0.3 truncates to 0, which
            // ends the chain there.
            const int share = static_cast<int>(static_cast<float>(damage) * child.parentDamagePercent);
            if (share && depth < DESTRUCTIBLE_MAX_PIECES)
                changed |= CG_DamagePieceAtDepth(self, static_cast<unsigned char>(j), share, point, dir, mod,
                                                 true, depth + 1);
        }
    }
    return changed;
}

} // namespace

// True means a stage changed somewhere in the chain, and the caller then has to call
// CG_DestructibleUpdateDObj.
bool CG_DamagePiece(centity_s* self, unsigned char index, int damage, const float* point, const float* dir,
                    int mod, bool damageChildren)
{
    return CG_DamagePieceAtDepth(self, index, damage, point, dir, mod, damageChildren, 0);
}

// Sets a piece to a health already decided elsewhere and plays what follows from it: fire,
// shaking, sounds, breaks and a push on its xdoll. Returns true when the stage changed.
bool CG_DestructibleDamage(centity_s* self, const float* dir, const float* point, unsigned pieceIndex,
                           int newHealth, int mod, bool updateDObj)
{
    DestructibleDef* ddef = CG_Def(self);
    if (!ddef || pieceIndex >= static_cast<unsigned>(CG_NumPieces(ddef)))
        return false;
    Destructible* d = self->destructible;
    CG_SwitchToPieceModels(self, true);
    DestructiblePiece& piece = ddef->pieces[pieceIndex];
    const int index = static_cast<int>(pieceIndex);
    const int prev = d->pieceHealth[index];
    d->pieceHealth[index] = static_cast<int16_t>(newHealth);
    const int prevStage = Destructible_GetStage(ddef, index, prev);
    const int newStage = Destructible_GetStage(ddef, index, newHealth);

    if (mod == MOD_BURNED)
        CG_DestructibleSetBurn(self, d, index, true);
    const PhysConstraint* constraint = CG_FirstConstraint(piece);
    if (newStage >= 0 && constraint && constraint->type == CONSTRAINT_FAKE_SHAKE)
        CG_DestructibleShake(self, index, dir, point, mod);

    bool changed = false;
    // Within one stage, only a real loss of health on a piece still present is heard.
    if (newStage == prevStage)
    {
        if (newStage >= 0 && newHealth < prev && piece.damageSound)
        {
            // Preset with the entity's pose, because GetTagTransform leaves these untouched when a
            // named bone has no hash or the entity has no animated object.
            float tagOrigin[3] = {self->pose.origin[0], self->pose.origin[1], self->pose.origin[2]};
            float tagMat[3][3];
            AnglesToAxis(self->pose.angles, tagMat);
            GetTagTransform(self, &piece, newStage, tagOrigin, tagMat);
            COM_TRACE_CALL_ARGS("%d %d damage", CG_EntNum(self), index);
            CG_PlaySoundAlias(CG_LocalClient(self), CG_EntNum(self), tagOrigin, piece.damageSound);
        }
    }
    else if (prevStage >= 0)
    {
        // Breaks run through each stage in turn, so a heavy hit skips no effects. From stage 0 to
        // 2 they are 0 to 1 and 1 to 2; from stage 1 to gone with three models, 1 to 2 and 2 to
        // -1.
        const int last = newStage >= 0 ? newStage : Destructible_GetNumModelsForPiece(ddef, index);
        for (int s = prevStage; s < last && s < DESTRUCTIBLE_MAX_STAGES; ++s)
        {
            const int to = (newStage < 0 && s == last - 1) ? -1 : s + 1;
            CG_DestructibleBreakPiece(self, &piece, index, s, to, point, dir, mod);
        }
        changed = true;
        if (updateDObj)
            CG_DestructibleUpdateDObj(self);
    }

    // A reference, so a handle created here is stored for later hits; a failed creation leaves 0
    // and is tried again next time.
    int& xdoll = d->xdollHandles[index];
    if (!xdoll)
        xdoll = XDoll_CreateXDoll(d->clientNum, d->entNum,
                                  Destructible_GetModelIndex(d->clientNum, d->entNum, piece.attachBoneHash),
                                  index, piece.attachBone, newHealth);
    if (xdoll)
    {
        d->flags |= DESTRUCTIBLE_XDOLL_ACTIVE;
        XDoll_UpdateHealth(xdoll, newHealth);
        // Fire pushes with a hundredth of the bullet force: 1000 becomes 10.
        const float scale = CG_BulletForce() * (mod == MOD_BURNED ? 0.01f : 1.0f);
        const float force[3] = {dir[0] * scale, dir[1] * scale, dir[2] * scale};
        XDoll_ApplyForce(xdoll, point, force);
    }
    return changed;
}

// Works only on client-only destructibles and returns the largest share of blast damage that a
// piece transfers to the entity, not the sum.
float CG_DestructibleRadiusDamage(centity_s* self, const float* point, float damageInner, float damageOuter,
                                  float radius, int mod)
{
    COM_TRACE_CALL_ARGS("%g %g %g %d", static_cast<double>(damageInner), static_cast<double>(damageOuter),
                        static_cast<double>(radius), mod);
    DestructibleDef* ddef = CG_Def(self);
    if (!ddef || !ddef->clientOnly)
        return 0.0f;
    CG_SwitchToPieceModels(self, true);
    float entityDamage = 0.0f;
    bool changed = false;
    for (int i = 0; i < CG_NumPieces(ddef); ++i)
    {
        const DestructiblePiece& piece = ddef->pieces[i];
        float at[3];
        CG_PiecePoint(self, piece, at);
        const float delta[3] = {at[0] - point[0], at[1] - point[1], at[2] - point[2]};
        const float dist = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
        // Also covers a radius of zero, so the division below has a positive divisor.
        if (dist >= radius)
            continue;
        // Falls off in a straight line from inner to outer. Inner 100, outer 20, radius 200 and
        // distance 50 give 20 + 80 * 0.75 = 80; a scale of 0.5 makes it 40.
        const float damage =
            (damageOuter + (damageInner - damageOuter) * (1.0f - dist / radius)) * piece.explosiveDamageScale;
        float dir[3] = {0.0f, 0.0f, 1.0f};
        if (dist > 0.001f)
            for (int k = 0; k < 3; ++k)
                dir[k] = delta[k] / dist;
        if (piece.entityDamageTransfer > 0.0f && piece.entityDamageTransfer * damage > entityDamage)
            entityDamage = piece.entityDamageTransfer * damage;
        // A child in range is hurt by the blast itself and again by its parent's share.
        changed |=
            CG_DamagePiece(self, static_cast<unsigned char>(i), static_cast<int>(damage), at, dir, mod, true);
    }
    if (changed)
        CG_DestructibleUpdateDObj(self);
    return entityDamage;
}

void CG_DestructibleHitEvent(int localClientNum, int event, const entityState_s* es)
{
    COM_TRACE_CALL_ARGS("%d %d", localClientNum, event);
    if (!es)
        return;
    // The number comes from the server: only a network entity of this client is looked up.
    if (localClientNum < 0 || localClientNum >= CG_MAX_LOCAL_CLIENTS ||
        es->otherEntityNum >= CG_MAX_ENTITIES || !cg_entitiesArray[localClientNum])
        return;
    centity_s* cent = CG_EntityByNumber(localClientNum, es->otherEntityNum);
    DestructibleDef* ddef = CG_Def(cent);
    if (!ddef)
        return;
    const float* point = es->lerp.pos.trBase;
    const LerpEntityStateDestructibleHit& state = es->lerp.u.destructibleHit;
    for (int i = 0; i < CG_NumPieces(ddef); ++i)
    {
        const int health = GetHealthFromState(state, ddef, static_cast<unsigned char>(i));
        // Health only goes down through these events, so a repeated one changes nothing.
        if (health >= cent->destructible->pieceHealth[i])
            continue;
        // Fresh for each piece, since an explosion replaces it with the way from the blast to that
        // piece.
        float dir[3] = {es->lerp.pos.trDelta[0], es->lerp.pos.trDelta[1], es->lerp.pos.trDelta[2]};
        if (event == EV_DESTRUCTIBLE_EXPLOSION_HIT)
        {
            float at[3];
            CG_PiecePoint(cent, ddef->pieces[i], at);
            CG_BlastDir(point, at, dir);
        }
        // In a hit event the destructibleid field carries the means of death, not a definition
        // number.
        CG_DestructibleDamage(cent, dir, point, static_cast<unsigned>(i), health, es->un1.destructibleid,
                              true);
    }
}

// ---- breaks -------------------------------------------------------------------------------------------

unsigned GetTagTransform(centity_s* self, DestructiblePiece* piece, int dmodelIndex, float* tagOrigin,
                         float (*tagMat)[3])
{
    // Returns the bone's hash, or 0 when the piece has no usable bone. Without an animated object
    // the hash still comes back while the outputs stay as they were, so callers fill them in
    // first.
    if (piece->attachBone)
    {
        if (!piece->attachBoneHash)
            return 0;
        DObj_s* obj = Com_GetClientDObj(CG_EntNum(self), CG_LocalClient(self));
        if (obj)
            CG_DObjGetWorldTagMatrix(&self->pose, obj, piece->attachBoneHash, tagMat, tagOrigin);
        // More than a lookup: a vehicle is also told the stage here, so an extra call would report
        // the damage twice.
        if (self->ferroxVeh)
            self->ferroxVeh->damage(piece->attachBoneHash, dmodelIndex);
        return piece->attachBoneHash;
    }
    tagOrigin[0] = self->pose.origin[0];
    tagOrigin[1] = self->pose.origin[1];
    tagOrigin[2] = self->pose.origin[2];
    AnglesToAxis(self->pose.angles, tagMat);
    return 0;
}

void CG_DestructibleBreakPiece(centity_s* self, DestructiblePiece* piece, int pieceIndex, int dmodel,
                               int newDModel, const float* hitp, const float* hitd, int mod)
{
    if (dmodel < 0 || dmodel >= DESTRUCTIBLE_MAX_STAGES)
        return;
    const int localClientNum = CG_LocalClient(self);
    const int entnum = CG_EntNum(self);
    COM_TRACE_CALL_ARGS("%d %d %d %d", entnum, pieceIndex, dmodel, newDModel);
    ++destructible_runCounts.clientBreaks;
    // Said so that a run shows what its client broke, not only what its server decided.
    Com_Printf(CON_CHANNEL_FX, "destructible %i: piece %i broke from stage %i to %i\n", entnum, pieceIndex,
               dmodel, newDModel);
    // Where the bone cannot be placed, the entity's own pose stands in.
    float tagOrigin[3] = {self->pose.origin[0], self->pose.origin[1], self->pose.origin[2]};
    float tagMat[3][3];
    AnglesToAxis(self->pose.angles, tagMat);
    const unsigned bone = GetTagTransform(self, piece, newDModel, tagOrigin, tagMat);
    const bool isVehicle = self->vehicleInfo != nullptr;
    Destructible* d = self->destructible;
    const bool burning = d->burnData[pieceIndex].burnTime != 0;
    DestructibleModel& stage = piece->dmodels[dmodel];

    // Only the first local client throws props, so that a split screen does not throw them twice.
    if (localClientNum == 0)
        for (XModel* spawn : stage.spawnModel)
            if (spawn)
                CG_ThrowOff(self, *piece, spawn, tagOrigin, tagMat, hitp, hitd, mod, isVehicle, burning);

    // The last stage has gone, so its own model becomes a prop. Testing the preset here keeps a
    // model without one from raising CG_ThrowOff's warning.
    if (newDModel < 0 && stage.model && stage.model->physPreset)
    {
        // The piece's xdoll goes first, as the prop takes its place; each client frees its own.
        if (d->xdollHandles[pieceIndex])
        {
            XDoll_DestroyXDoll(d->xdollHandles[pieceIndex]);
            d->xdollHandles[pieceIndex] = 0;
        }
        if (localClientNum == 0)
            CG_ThrowOff(self, *piece, stage.model, tagOrigin, tagMat, hitp, hitd, mod, isVehicle, burning);
    }

    if (stage.breakNotify && self->ferroxVeh)
        self->ferroxVeh->destructible_damage(stage.breakNotify, newDModel);

    if (stage.breakEffect)
    {
        const int eType = self->nextState.eType;
        // Bolted effects follow the bone. A vehicle without one still gets a bolted effect, on
        // bone 0, because it moves; other entities get it at a fixed place in the world.
        if (bone)
            CG_PlayBoltedEffect(localClientNum, stage.breakEffect, entnum, bone);
        else if (eType == ET_VEHICLE || eType == ET_VEHICLE_CORPSE)
            CG_PlayBoltedEffect(localClientNum, stage.breakEffect, entnum, 0);
        else
            FX_PlayOrientedEffect(localClientNum, stage.breakEffect, CG_Time(localClientNum), tagOrigin,
                                  tagMat);
    }
    if (stage.breakSound)
        CG_PlaySoundAlias(localClientNum, entnum, tagOrigin, stage.breakSound);
}

uint16_t CG_DestructibleSpawnDynEnt(XModel* model, float* origin, float (*axis)[3], const float* hitp,
                                    const float* hitd, int mod, bool isVehicle)
{
    float quat[4];
    AxisToQuat(axis, quat);
    float push[3] = {hitd[0], hitd[1], hitd[2]};
    if (isVehicle)
    {
        // A vehicle's pieces always fly off as a rifle bullet throws them.
        if (mod == MOD_PISTOL_BULLET || mod == MOD_RIFLE_BULLET)
        {
            // Bullet pushes are cut to unit length: (300, 0, 400) becomes (0.6, 0, 0.8). Pushes
            // from other causes keep their strength, and a zero push stays zero.
            const float len2 = push[0] * push[0] + push[1] * push[1] + push[2] * push[2];
            if (len2 > 0.0f)
            {
                const float inv = 1.0f / std::sqrt(len2);
                push[0] *= inv;
                push[1] *= inv;
                push[2] *= inv;
            }
        }
        // Comes after the test above, which needs the original cause.
        mod = MOD_RIFLE_BULLET;
    }
    COM_TRACE_CALL_ARGS("%s %d %d", model->name ? model->name : "", mod, static_cast<int>(isVehicle));
    const uint16_t id = DynEntCl_CreateEntityModel(model, quat, origin, hitp, push, mod);
    if (isVehicle && id != DYNENT_INVALID_ID)
        DynEntCl_SetFadeOut(id, DYNENT_DRAW_MODEL);
    return id;
}
