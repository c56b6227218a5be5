// Weapon item entities: turning a spawned entity into an item with its ammunition, the level item's
// drop to the floor, and each frame's fall, slide and rest, removing items where they may not lie.
#include "game/g_items.h"

#include "ai/ai_corpse.h"
#include "bgame/bg_items.h"
#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "game/g_dobj.h"
#include "game/g_entity.h"
#include "game/g_frame_services.h"
#include "game/g_main.h"
#include "game/g_model.h"
#include "game/g_spawn_vars.h"
#include "game/g_trace.h"

#include "anim/xmodel_trace.h"

namespace
{
// Gives weapon items their model, box, contents and ammunition, then moves them until they rest.
// G_SpawnItem makes an item ready at once or, while spawn variables are valid, leaves the drop to
// FinishSpawningItem, which traces it to the floor. After that G_RunItem moves an unsettled item
// along its trajectory, while a stationary one only thinks. The steps share s.groundEntityNum:
// NO_ENTITY, or a ground that moves, sets an item falling again unless it is suspended, and RestOn
// records what it lies on.
constexpr float ITEM_MINS[3] = {-1.0f, -1.0f, -1.0f};
constexpr float ITEM_MAXS[3] = {1.0f, 1.0f, 1.0f};
constexpr int ITEM_CONTENTS = 0x407C0108;
// Shares no bit with ITEM_CONTENTS, so a trace with this mask is not stopped by items carrying
// those contents. A nonzero clipmask on the entity replaces it entirely.
constexpr int DEFAULT_ITEM_CLIPMASK = 0x491;
constexpr int NO_ENTITY = 1023;
constexpr int FL_SPAWNED_ITEM = 0x800;
constexpr int ITEM_SUSPENDED = 0x1;
constexpr int ITEM_FRAME_MS = 66;

int ClipMask(const gentity_s* ent)
{
    return ent->clipmask ? ent->clipmask : DEFAULT_ITEM_CLIPMASK;
}

void TraceEnd(const float* start, const float* end, float fraction, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = start[i] + fraction * (end[i] - start[i]);
}

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Turns the entity so that its up axis is the surface normal, keeping its heading.
void OrientToNormal(gentity_s* ent, const float* normal, bool raiseRoll)
{
    float axis[3][3];
    AngleVectors(ent->r.currentAngles, axis[0], nullptr, nullptr);
    axis[2][0] = normal[0];
    axis[2][1] = normal[1];
    axis[2][2] = normal[2];
    // The order matters: the first product gives a side axis square to the normal and the old
    // forward, the second replaces forward by its part lying in the surface. That keeps the
    // heading while the item tilts.
    Cross(axis[2], axis[0], axis[1]);
    Cross(axis[1], axis[2], axis[0]);
    float angles[3];
    AxisToAngles(axis, angles);
    if (raiseRoll)
        angles[2] += 90.0f;
    G_SetAngle(ent, angles);
}

void RestOn(gentity_s* item, int groundNum)
{
    item->s.groundEntityNum = static_cast<uint16_t>(groundNum);
    if (groundNum != NO_ENTITY)
        g_entities[groundNum].flags |= FL_GROUND_ENT;
}
} // namespace

void G_SpawnItem(gentity_s* ent, const gitem_s* item)
{
    // The item pointer must point into bg_itemlist, because its offset is the index. The index
    // packs model * 128 + weapon: 259 is weapon 3 with model 2.
    const int itemIndex = static_cast<int>(item - bg_itemlist);
    ent->item[0].index = itemIndex;
    const unsigned int weapon = static_cast<unsigned int>(itemIndex % 128);
    const int model = itemIndex / 128;
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    if (def->worldModel[model])
        G_SetModel(ent, XModelGetName(def->worldModel[model]));
    for (int i = 0; i < 3; ++i)
    {
        ent->r.mins[i] = ITEM_MINS[i];
        ent->r.maxs[i] = ITEM_MAXS[i];
    }
    ent->r.contents = ITEM_CONTENTS;
    ent->s.eType = ET_ITEM;
    ent->s.index.item = static_cast<int16_t>(itemIndex);
    // A count of zero means unspecified, not empty: the item then gets random ammunition.
    if (ent->count)
        TransferSpecifiedAmmoToWeaponEntity(ent, static_cast<int>(weapon));
    else
        TransferRandomAmmoToWeaponEntity(ent, static_cast<int>(weapon));
    G_DObjUpdate(ent);
    ent->s.clientNum = 1;
    ent->flags |= FL_SPAWNED_ITEM;
    if (level.spawnVar.spawnVarsValid)
    {
        G_SetAngle(ent, ent->r.currentAngles);
        ent->nextthink = level.time + 132;
        ent->handler = EH_ITEM_SPAWNING;
        return;
    }
    ent->handler = EH_ITEM;
    if (!(ent->spawnflags & ITEM_SUSPENDED))
    {
        // Without a ground, the first G_RunItem_NoPhysics call switches the item to gravity, so no
        // floor trace is needed here.
        ent->s.groundEntityNum = NO_ENTITY;
        ent->r.currentAngles[2] += 90.0f;
    }
    G_SetAngle(ent, ent->r.currentAngles);
    G_SetOrigin(ent, ent->r.currentOrigin);
    SV_LinkEntity(ent);
}

void FinishSpawningItem(gentity_s* ent)
{
    ent->handler = EH_ITEM;
    if (ent->spawnflags & ITEM_SUSPENDED)
    {
        G_SetOrigin(ent, ent->r.currentOrigin);
        SV_LinkEntity(ent);
        return;
    }
    float start[3] = {ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]};
    const float end[3] = {start[0], start[1], start[2] - 4096.0f};
    trace_t tr;
    G_TraceCapsule(&tr, start, ITEM_MINS, ITEM_MAXS, end, ent->s.number, ClipMask(ent), nullptr, 0);
    if (tr.startsolid)
    {
        // One retry from 15 units lower, towards the same end point. If that also starts in solid,
        // the entity is freed, so a caller must not rely on it afterwards.
        start[2] -= 15.0f;
        G_TraceCapsule(&tr, start, ITEM_MINS, ITEM_MAXS, end, ent->s.number, ClipMask(ent), nullptr, 0);
        if (tr.startsolid)
        {
            Com_Printf(CON_CHANNEL_SERVER, "FinishSpawningItem: %s startsolid at %s\n",
                       SL_ConvertToString(ent->classname, SCRIPTINSTANCE_SERVER), vtos(ent->r.currentOrigin));
            G_FreeEntity(ent);
            return;
        }
    }
    RestOn(ent, Trace_GetEntityHitId(&tr));
    float rest[3];
    TraceEnd(start, end, tr.fraction, rest);
    G_SetOrigin(ent, rest);
    // A fraction of 1 means nothing was hit within 4096 units: there is no surface normal to use,
    // and the item stays at the end of the trace with its old angles.
    if (tr.fraction < 1.0f)
        OrientToNormal(ent, tr.normal.xyz(), true);
    SV_LinkEntity(ent);
}

void G_OrientItemToGround(gentity_s* ent, trace_t* trace)
{
    OrientToNormal(ent, trace->normal.xyz(), ent->s.index.item != 0);
}

void G_RunItem_NoPhysics(gentity_s* ent)
{
    trajectory_t& pos = ent->s.lerp.pos;
    const bool corpse = ent->handler == EH_ACTOR_CORPSE;
    const int ground = ent->s.groundEntityNum;
    // NO_ENTITY is tested first, so it is never used as an index. A ground with a moving
    // trajectory counts as no ground, which lets the item follow it down.
    if (ground == NO_ENTITY || g_entities[ground].s.lerp.pos.trType != TR_STATIONARY)
    {
        if (pos.trType == TR_PHYSICS)
            return;
        if (pos.trType != TR_GRAVITY && pos.trType != TR_RAGDOLL_GRAVITY &&
            (corpse || !(ent->spawnflags & ITEM_SUSPENDED)))
        {
            // The fall starts from the present origin with zero velocity. An item already under
            // gravity skips this, otherwise its speed would be reset each frame.
            pos.trType = TR_GRAVITY;
            pos.trTime = level.time;
            pos.trDuration = 0;
            for (int i = 0; i < 3; ++i)
            {
                pos.trBase[i] = ent->r.currentOrigin[i];
                pos.trDelta[i] = 0.0f;
            }
        }
    }
    if (pos.trType == TR_STATIONARY || ent->tagInfo)
    {
        G_RunThink(ent);
        return;
    }
    float target[3];
    BG_EvaluateTrajectory(&pos, level.time + ITEM_FRAME_MS, target);
    float* origin = ent->r.currentOrigin;
    const float moved[3] = {target[0] - origin[0], target[1] - origin[1], target[2] - origin[2]};
    // The limit is on the squared distance: a move of 0.3 gives 0.09 and is lengthened downwards.
    if (moved[0] * moved[0] + moved[1] * moved[1] + moved[2] * moved[2] < 0.1f)
        target[2] -= 1.0f; // a resting item still looks for its ground
    const int passNum = ent->r.ownerNum.isDefined() ? ent->r.ownerNum.ent()->s.number : NO_ENTITY;
    trace_t tr;
    G_TraceCapsule(&tr, origin, ent->r.mins, ent->r.maxs, target, passNum, ClipMask(ent), nullptr, 0);
    if (tr.fraction < 1.0f)
    {
        float end[3];
        TraceEnd(origin, target, tr.fraction, end);
        if (!tr.startsolid && tr.fraction < 0.01f && tr.normal[2] < 0.5f)
        {
            // Too steep to rest on: slide along the surface.
            const float* n = tr.normal.xyz();
            // Cancels the movement into the surface and adds one unit away from it. For a wall
            // with normal (1,0,0) and a move of (-5,0,-10), the dot product is -5 and into is 6,
            // so the slide becomes (1,0,-10).
            const float into = 1.0f - ((target[0] - origin[0]) * n[0] + (target[1] - origin[1]) * n[1] +
                                       (target[2] - origin[2]) * n[2]);
            float slide[3];
            for (int i = 0; i < 3; ++i)
                slide[i] = target[i] + into * n[i];
            const float from[3] = {end[0], end[1], end[2]};
            G_TraceCapsule(&tr, from, ent->r.mins, ent->r.maxs, slide, passNum, ClipMask(ent), nullptr, 0);
            TraceEnd(from, slide, tr.fraction, end);
        }
        pos.trType = TR_LINEAR_STOP;
        pos.trTime = level.time;
        pos.trDuration = ITEM_FRAME_MS;
        for (int i = 0; i < 3; ++i)
        {
            pos.trBase[i] = origin[i];
            // The factor is 1000 / 66, turning one frame's distance into units per second: 6.6
            // units become 100, which covers 6.6 again in 66 ms.
            pos.trDelta[i] = (end[i] - origin[i]) * 15.151515f;
            origin[i] = end[i];
        }
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            origin[i] = target[i];
    }
    SV_LinkEntity(ent);
    G_RunThink(ent);
    // The think may have freed the entity, so nothing below may touch it before this test.
    if (!ent->r.inuse)
        return;
    if (tr.fraction >= 0.01f)
        return;
    // Only a trace blocked almost at once gets here, after any slide has replaced tr. A surface
    // that does not face upwards, or a spot with the tested contents bit, removes the item instead
    // of letting it settle.
    if (tr.normal[2] <= 0.0f ||
        (SV_PointContents(origin, NO_ENTITY, static_cast<int>(0x80000000u)) & static_cast<int>(0x80000000u)))
    {
        G_FreeEntity(ent);
        return;
    }
    if (corpse)
        Actor_OrientCorpseToGround(ent, 0);
    else
        G_OrientItemToGround(ent, &tr);
    const float rest[3] = {origin[0], origin[1], origin[2]};
    G_SetOrigin(ent, rest);
    RestOn(ent, Trace_GetEntityHitId(&tr));
    SV_LinkEntity(ent);
}

void G_RunItem(gentity_s* ent)
{
    G_RunItem_NoPhysics(ent);
}
