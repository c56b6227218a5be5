// Destructible damage on the server: pieces moved through their stages by hits, burns, scripted blows and
// blasts, the launch of a base that becomes a prop, tank treads and armour, and the hit events.
#include "game_physics/destructible.h"

#include "anim/xmodel.h"
#include "bgame/bg_public.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "effects/fx_dynent.h"
#include "game/g_configstring_index.h"
#include "game/g_dobj.h"
#include "game/g_events.h"
#include "game/g_local.h"
#include "game/g_random.h"
#include "game/g_scr_entry.h"
#include "game/g_scr_mover.h"
#include "game_script/scr_const.h"
#include "script/scr_vm.h"
#include "vehicle/veh_local.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace
{
// Burns closer together than this count as one fire for the destructible's oldest burn time.
constexpr int DESTRUCTIBLE_BURN_RESTART_MS = 3000;
constexpr int DESTRUCTIBLE_LOOP_FADE_MS = 1000;
constexpr float DESTRUCTIBLE_BURN_LAUNCH_SCALE = 0.1f;

// Hits scaled by the explosive factor in the hit-part form.
bool Destructible_IsDirectExplosive(int mod)
{
    return mod == MOD_GRENADE || mod == MOD_PROJECTILE || mod == MOD_EXPLOSIVE;
}

bool Destructible_IsLaunchExplosive(int mod)
{
    return mod == MOD_GRENADE || mod == MOD_GRENADE_SPLASH || mod == MOD_PROJECTILE ||
           mod == MOD_PROJECTILE_SPLASH || mod == MOD_EXPLOSIVE;
}

// The direction scaled to unit length; a zero vector stays zero.
void Destructible_Normalize(const float* in, float* out)
{
    const float len = sqrtf(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    const float inv = len > 0.0f ? 1.0f / len : 0.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = in[i] * inv;
}

int Destructible_PieceCount(const DestructibleDef* ddef)
{
    if (ddef->numPieces < 0)
        return 0;
    return ddef->numPieces < DESTRUCTIBLE_MAX_PIECES ? ddef->numPieces : DESTRUCTIBLE_MAX_PIECES;
}

void Destructible_SetLoopSound(gentity_s* self, const DestructibleModel* stage)
{
    self->s.loopSound.soundAlias = 0;
    self->s.loopSound.fadeTime = 0;
    if (stage && stage->loopSound)
    {
        self->s.loopSound.soundAlias = G_SoundAliasIndexPermanent(stage->loopSound);
        self->s.loopSound.fadeTime = DESTRUCTIBLE_LOOP_FADE_MS;
    }
}

void Destructible_Launch(gentity_s* self, const DestructibleDef* ddef, int stage, const float* point,
                         const float* dir, int mod)
{
    const DestructiblePiece& base = ddef->pieces[0];
    const XModel* model = base.dmodels[stage].model;
    const XModel* whole = base.dmodels[0].model;
    if (!model || !model->physPreset || (whole && whole->physConstraints))
        return;
    float scale = dynEnt_bulletForce ? dynEnt_bulletForce->current.value : 800.0f;
    if (Destructible_IsLaunchExplosive(mod))
        scale = dynEnt_explodeForce ? dynEnt_explodeForce->current.value : 12500.0f;
    else if (mod == MOD_BURNED)
        scale = DESTRUCTIBLE_BURN_LAUNCH_SCALE;
    const float force[3] = {dir[0] * scale, dir[1] * scale, dir[2] * scale};
    ScriptMover_SetupPhysicsLaunch(&self->s.lerp.pos, &self->s.lerp.apos, point, force);
}

// One piece's damage; `path` holds the pieces whose damage is being passed on down to this one, so a
// definition whose parents form a loop (a piece its own parent, two pieces each other's) ends instead of
// recursing without end.
bool Destructible_DamagePiece(gentity_s* self, int index, int damage, const float* point, const float* dir,
                              int mod, bool damageChildren, uint32_t path)
{
    Destructible* d = self->destructible;
    const DestructibleDef* ddef = d->ddef;
    const DestructiblePiece& piece = ddef->pieces[index];

    const int prev = d->pieceHealth[index];
    int next;
    if (!Destructible_HealthAfterDamage(ddef, index, prev, damage, mod, &next))
        return false;
    const int prevStage = Destructible_GetStage(ddef, index, prev);
    const int nextStage = Destructible_GetStage(ddef, index, next);
    d->pieceHealth[index] = static_cast<int16_t>(next);
    if (next < prev)
        destructible_runCounts.serverDamage += prev - next;

    const bool changed = prevStage != nextStage;
    if (changed)
    {
        ++destructible_runCounts.serverBreaks;
        if (prevStage >= 0 && piece.dmodels[prevStage].breakNotify)
        {
            Scr_AddString(piece.dmodels[prevStage].breakNotify, SCRIPTINSTANCE_SERVER);
            Scr_Notify(self, scr_const.broken, 1);
        }
        if (index == 0)
            Destructible_SetLoopSound(self, nextStage >= 0 ? &piece.dmodels[nextStage] : nullptr);
    }
    if (index == 0 && nextStage >= 0)
        Destructible_Launch(self, ddef, nextStage, point, dir, mod);

    if (mod == MOD_BURNED)
    {
        if (level.time - d->oldestBurnTime > DESTRUCTIBLE_BURN_RESTART_MS)
            d->oldestBurnTime = level.time;
        d->burnData[index].burnTime = level.time;
    }

    if (damageChildren)
    {
        const uint32_t childPath = path | (1u << index);
        const int numPieces = Destructible_PieceCount(ddef);
        for (int j = 0; j < numPieces; ++j)
        {
            const DestructiblePiece& child = ddef->pieces[j];
            if (child.parentPiece != index || (childPath & (1u << j)))
                continue;
            const int share = static_cast<int>(static_cast<float>(damage) * child.parentDamagePercent);
            if (share)
                Destructible_DamagePiece(self, j, share, point, dir, mod, damageChildren, childPath);
        }
    }
    return changed;
}

void Destructible_SendHit(gentity_s* self, int event, const float* point, const float* dir, int mod)
{
    gentity_s* te = G_TempEntity(point, event);
    if (!te)
        return;
    te->s.otherEntityNum = static_cast<uint16_t>(self->s.number);
    for (int i = 0; i < 3; ++i)
    {
        te->s.lerp.pos.trBase[i] = point[i];
        te->s.lerp.pos.trDelta[i] = dir ? dir[i] : 0.0f;
        te->s.lerp.apos.trBase[i] = 0.0f;
        te->s.lerp.apos.trDelta[i] = 0.0f;
    }
    te->s.un1.eventParm2 = static_cast<uint8_t>(mod);
    DestructibleEventSetPieceState(self, te->s.lerp.u.destructibleHit);
}

// The entity's frame: rows x, y, z and the origin.
void Destructible_EntityMatrix(const gentity_s* ent, float (*m)[3])
{
    AnglesToAxis(ent->r.currentAngles, m);
    for (int i = 0; i < 3; ++i)
        m[3][i] = ent->r.currentOrigin[i];
}

void Destructible_BoneMatrix(const DObjAnimMat* mat, float (*m)[3])
{
    AnimMatToAxis(mat, m);
    for (int i = 0; i < 3; ++i)
        m[3][i] = mat->trans[i];
}

// Where a blast meets the piece; false (with the error printed) when the entity lacks the piece's bone.
bool Destructible_PiecePoint(gentity_s* self, const DestructiblePiece& piece, int index, const float* blast,
                             float* out)
{
    const bool vehicle = self->scr_vehicle != nullptr;
    if (!piece.attachBone || !piece.attachBoneHash)
    {
        if (index == 0 && vehicle)
        {
            if (!VEH_ClampPointToBoundingBox(self, blast, out))
            {
                for (int i = 0; i < 3; ++i)
                    out[i] = blast[i];
            }
            return true;
        }
        for (int i = 0; i < 3; ++i)
            out[i] = self->r.currentOrigin[i];
        return true;
    }
    const DObjAnimMat* mat = G_DObjGetLocalTagMatrix(self, piece.attachBoneHash);
    if (!mat)
    {
        Com_PrintError(CON_CHANNEL_DONT_FILTER,
                       "ERROR: expected bone not found for destructible while calculating radius damage\n");
        return false;
    }
    float entity[4][3];
    float bone[4][3];
    Destructible_EntityMatrix(self, entity);
    Destructible_BoneMatrix(mat, bone);
    const XModel* model = piece.dmodels[0].model;
    float local[3] = {0.0f, 0.0f, 0.0f};
    if (vehicle)
    {
        float invEntity[4][3];
        float invBone[4][3];
        float inEntity[3];
        MatrixInverseOrthogonal43(entity, invEntity);
        MatrixInverseOrthogonal43(bone, invBone);
        MatrixTransformVector43(blast, invEntity, inEntity);
        MatrixTransformVector43(inEntity, invBone, local);
        if (model)
        {
            for (int i = 0; i < 3; ++i)
                local[i] = local[i] < model->mins[i]
                               ? model->mins[i]
                               : (local[i] > model->maxs[i] ? model->maxs[i] : local[i]);
        }
    }
    else if (model)
    {
        for (int i = 0; i < 3; ++i)
            local[i] = (model->mins[i] + model->maxs[i]) * 0.5f;
    }
    float inEntity[3];
    MatrixTransformVector43(local, bone, inEntity);
    MatrixTransformVector43(inEntity, entity, out);
    return true;
}

struct DestructibleTread
{
    int piece = -1; // -1: not in the blast
    float damage = 0.0f;
    float point[3] = {};
    float dir[3] = {};
};
} // namespace

bool DamagePiece(gentity_s* self, unsigned char index, int damage, const float* point, const float* dir,
                 int mod, bool damageChildren)
{
    if (index >= Destructible_PieceCount(self->destructible->ddef))
        return false;
    return Destructible_DamagePiece(self, index, damage, point, dir, mod, damageChildren, 0);
}

void DestructibleBulletDamageEvent(gentity_s* self, const float* point, const float* dir, int mod)
{
    Destructible_SendHit(self, EV_DESTRUCTIBLE_BULLET_HIT, point, dir, mod);
}

void DestructibleExplosiveDamageEvent(gentity_s* self, const float* point, float, int mod)
{
    Destructible_SendHit(self, EV_DESTRUCTIBLE_EXPLOSION_HIT, point, nullptr, mod);
}

int DestructibleDamage(gentity_s* self, gentity_s*, const float* dir, const float* point, int damage, int mod,
                       unsigned modelIndex, unsigned partName)
{
    Destructible* d = self->destructible;
    if (!d || !d->ddef || d->ddef->clientOnly)
        return 0;
    DestructibleDef* ddef = d->ddef;
    float hitDir[3] = {dir[0], dir[1], dir[2]};
    if (mod == MOD_PROJECTILE || mod == MOD_GRENADE || mod == MOD_IMPACT)
        Destructible_Normalize(dir, hitDir);

    if (mod == MOD_BURNED)
    {
        bool changed = false;
        // A burn of no damage draws no random amount (the draw would divide by it).
        const int numPieces = damage > 0 ? Destructible_PieceCount(ddef) : 0;
        for (int i = 0; i < numPieces; ++i)
        {
            const int amount = G_rand() % damage + 1;
            changed |= DamagePiece(self, static_cast<unsigned char>(i), amount, point, hitDir, mod, false);
        }
        if (changed)
        {
            DestructibleBulletDamageEvent(self, point, hitDir, mod);
            G_DObjUpdate(self);
        }
        return damage;
    }

    unsigned char piece = 0;
    if (!Destructible_GetPieceIndexFromPartAndModelIndex(self, ddef, static_cast<int>(modelIndex), partName,
                                                         &piece) ||
        piece >= Destructible_PieceCount(ddef))
        return 0;
    const DestructiblePiece& p = ddef->pieces[piece];
    const float scale = Destructible_IsDirectExplosive(mod) ? p.explosiveDamageScale : p.bulletDamageScale;
    damage = static_cast<int>(static_cast<float>(damage) * scale);
    const int entityDamage = p.entityDamageTransfer > 0.0f
                                 ? static_cast<int>(static_cast<float>(damage) * p.entityDamageTransfer)
                                 : 0;
    if (DamagePiece(self, piece, damage, point, hitDir, mod, true))
    {
        DestructibleBulletDamageEvent(self, point, hitDir, mod);
        G_DObjUpdate(self);
    }
    return entityDamage;
}

float DestructibleDamage(gentity_s* self, const float* dir, const float* point, float damage, int mod,
                         int pieceIndex)
{
    Destructible* d = self->destructible;
    if (!d || !d->ddef)
        return 0.0f;
    DestructibleDef* ddef = d->ddef;
    // A negative index names no piece either: the blow is the entity's.
    if (pieceIndex < 0 || pieceIndex >= Destructible_PieceCount(ddef))
        return damage;
    if (ddef->clientOnly)
        return 0.0f;
    float hitDir[3];
    Destructible_Normalize(dir, hitDir);
    const DestructiblePiece& p = ddef->pieces[pieceIndex];
    damage *= p.bulletDamageScale;
    const float entityDamage = p.entityDamageTransfer > 0.0f ? damage * p.entityDamageTransfer : 0.0f;
    if (DamagePiece(self, static_cast<unsigned char>(pieceIndex), static_cast<int>(damage), point, hitDir,
                    mod, true))
    {
        DestructibleBulletDamageEvent(self, point, hitDir, mod);
        G_DObjUpdate(self);
    }
    return entityDamage;
}

float DestructibleRadiusDamage(gentity_s* self, const float* point, float damageInner, float damageOuter,
                               float radius, int mod, gentity_s*)
{
    Destructible* d = self->destructible;
    if (!d || !d->ddef || d->ddef->clientOnly)
        return 0.0f;
    const DestructibleDef* ddef = d->ddef;
    float entityDamage = 0.0f;
    float shield = 0.0f;
    float coreDist = 0.0f;
    float armourDist = FLT_MAX;
    DestructibleTread left;
    DestructibleTread right;
    bool changed = false;

    const int numPieces = Destructible_PieceCount(ddef);
    for (int i = 0; i < numPieces; ++i)
    {
        const DestructiblePiece& piece = ddef->pieces[i];
        float at[3];
        if (!Destructible_PiecePoint(self, piece, i, point, at))
            continue;
        float dir[3] = {at[0] - point[0], at[1] - point[1], at[2] - point[2]};
        const float distSq = dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2];
        if (distSq >= radius * radius)
            continue;
        const float dist = sqrtf(distSq);
        const bool isLeft = piece.enableLabel && piece.enableLabel == scr_const.left_tread;
        const bool isRight = piece.enableLabel && piece.enableLabel == scr_const.right_tread;
        if (i == 0)
            coreDist = dist;
        else if (d->pieceHealth[i] > 0 && !isLeft && !isRight && dist < armourDist)
            armourDist = dist;
        const float damage =
            (damageOuter + (damageInner - damageOuter) * (1.0f - dist / radius)) * piece.explosiveDamageScale;
        if (dist > 0.001f)
            Destructible_Normalize(dir, dir);
        else
        {
            dir[0] = 0.0f;
            dir[1] = 0.0f;
            dir[2] = 1.0f;
        }
        if (piece.entityDamageTransfer > 0.0f && piece.entityDamageTransfer * damage > entityDamage)
            entityDamage = piece.entityDamageTransfer * damage;
        if (isLeft || isRight)
        {
            DestructibleTread& tread = isLeft ? left : right;
            tread.piece = i;
            tread.damage = damage;
            for (int k = 0; k < 3; ++k)
            {
                tread.point[k] = at[k];
                tread.dir[k] = dir[k];
            }
            continue;
        }
        if (i != 0 && d->pieceHealth[i] > 0)
        {
            float absorbed = damage - damage * piece.entityDamageTransfer;
            if (absorbed < 0.0f)
                absorbed = 0.0f;
            if (absorbed > shield)
                shield = absorbed;
        }
        changed |=
            DamagePiece(self, static_cast<unsigned char>(i), static_cast<int>(damage), point, dir, mod, true);
    }

    const float baseHealth = numPieces > 0 ? static_cast<float>(ddef->pieces[0].health) : 0.0f;
    if (shield > baseHealth)
        shield = baseHealth;
    float treadDamage = 0.0f;
    float treadShare = 0.0f;
    for (DestructibleTread* tread : {&left, &right})
    {
        if (tread->piece < 0)
            continue;
        float lowered = tread->damage - shield;
        if (lowered < 0.0f)
            lowered = 0.0f;
        changed |= DamagePiece(self, static_cast<unsigned char>(tread->piece), static_cast<int>(lowered),
                               tread->point, tread->dir, mod, true);
        if (lowered > treadDamage)
            treadDamage = lowered;
        // The share of a tread that was in the blast; of the two, the larger.
        const float share = ddef->pieces[tread->piece].entityDamageTransfer;
        if (share > treadShare)
            treadShare = share;
    }

    if (changed)
    {
        DestructibleExplosiveDamageEvent(self, point, radius, mod);
        G_DObjUpdate(self);
    }

    if (self->scr_vehicle)
    {
        // A blast at the core with no armour close by is not shielded.
        const float shieldUsed = (armourDist < 1.0f || coreDist > 1.0f) ? shield : 0.0f;
        float absorption = treadDamage - treadDamage * treadShare;
        if (absorption < 0.0f)
            absorption = 0.0f;
        entityDamage -= shieldUsed > absorption ? shieldUsed : absorption;
        if (entityDamage < 0.0f)
            entityDamage = 0.0f;
    }
    return entityDamage;
}
