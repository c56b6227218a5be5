// Models spawned at run time into the spare slots after the placed props: the slot allocator with its
// limit and eviction, creation with the first push, destruction, and the fade that retires debris.
#include "effects/fx_dynent.h"

#include "anim/xmodel.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "client/client.h"
#include "collision/collision.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "database/xasset.h"
#include "game/g_local.h"
#include "game_physics/phys_object.h"

#include <cfloat>
#include <cmath>

namespace
{
// A fade waits this long, then takes DYNENT_FADE_MS to reach nothing.
constexpr int DYNENT_FADE_DELAY_MS = 25000;
constexpr int DYNENT_FADE_MS = 1000;
constexpr float DYNENT_FADE_BUOYANCY = 0.9f;

// The free spare model slots, unordered; the smallest is handed out first.
uint16_t empty_slots[DYNENT_SPARE_MODELS];
int empty_slots_count;

struct DynEnt_FadeData
{
    uint16_t id;   // absolute id
    int startTime; // client game time, ms
};
DynEnt_FadeData gDynEntFadeData[DYNENT_MAX_FADES];
int gNumFadingDynEnts;

bool IsFree(uint16_t id)
{
    for (int i = 0; i < empty_slots_count; ++i)
    {
        if (empty_slots[i] == id)
            return true;
    }
    return false;
}

int SpawnedLimit()
{
    const int limit = dynEnt_spawnedLimit->current.integer;
    return CL_IsRenderingSplitScreen() ? limit / 2 : limit;
}

void RemoveFade(int index)
{
    gDynEntFadeData[index] = gDynEntFadeData[--gNumFadingDynEnts];
}

float DistSq(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

void PointBetween(const float* com, const float* hitPos, float frac, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = com[i] + frac * (hitPos[i] - com[i]);
}

void Push(int handle, const PhysPreset* preset, const float* hitPos, const float* hitDir, int mod)
{
    float com[3];
    Phys_ObjGetCenterOfMass(handle, com);
    float at[3];
    float force[3];
    switch (mod)
    {
    case MOD_UNKNOWN:
    {
        const float len = std::sqrt(hitDir[0] * hitDir[0] + hitDir[1] * hitDir[1] + hitDir[2] * hitDir[2]);
        float dir[3] = {hitDir[0], hitDir[1], hitDir[2]};
        if (len != 0.0f)
        {
            for (float& component : dir)
                component /= len;
        }
        Phys_ObjBulletImpact(handle, hitPos, dir, len, preset->bulletForceScale);
        return;
    }
    case MOD_GRENADE_SPLASH:
    case MOD_PROJECTILE_SPLASH:
    case MOD_EXPLOSIVE:
    {
        const float scale = dynEnt_explodeForce->current.value * preset->explosiveForceScale;
        for (int i = 0; i < 3; ++i)
            force[i] = scale * hitDir[i];
        PointBetween(com, hitPos, 0.15f, at);
        Phys_ObjAddForce(handle, at, force);
        return;
    }
    case MOD_BURNED:
    {
        float torque[3];
        for (float& component : torque)
            component = static_cast<float>(Q_rand() % 5000 - 2500);
        Phys_ObjAddTorque(handle, torque);
        Phys_ObjAddForce(handle, com, hitDir);
        return;
    }
    default:
    {
        const float scale = dynEnt_bulletForce->current.value * preset->bulletForceScale;
        for (int i = 0; i < 3; ++i)
            force[i] = scale * hitDir[i];
        PointBetween(com, hitPos, 0.8f, at);
        Phys_ObjAddForce(handle, at, force);
        return;
    }
    }
}
} // namespace

void DynEntCl_ResetSpareSlots()
{
    cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = cm.originalDynEntCount;
    for (int i = 0; i < DYNENT_SPARE_MODELS; ++i)
        empty_slots[i] = static_cast<uint16_t>(cm.originalDynEntCount + i);
    empty_slots_count = DYNENT_SPARE_MODELS;
}

uint16_t DynEntCl_AddEntityModel()
{
    const int used = DYNENT_SPARE_MODELS - empty_slots_count;
    // The count before the new model: up to limit + 1 spawned models live at once.
    if (empty_slots_count == 0 || used > SpawnedLimit())
        DynEntCl_CleanUpOldModels();
    if (empty_slots_count == 0)
        return DYNENT_INVALID_ID;
    int best = 0;
    for (int i = 1; i < empty_slots_count; ++i)
    {
        if (empty_slots[i] < empty_slots[best])
            best = i;
    }
    const uint16_t id = empty_slots[best];
    empty_slots[best] = empty_slots[--empty_slots_count];
    if (id == cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL])
        ++cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL];
    return id;
}

void DynEntCl_CleanUpOldModels()
{
    float viewOrigins[CG_MAX_LOCAL_CLIENTS][3];
    int viewCount = 0;
    for (int i = 0; cgArray && i < cl_maxLocalClients && i < CG_MAX_LOCAL_CLIENTS; ++i)
    {
        if (!CL_IsLocalClientActive(i))
            continue;
        const float* vieworg = cgArray[i].refdef.vieworg;
        viewOrigins[viewCount][0] = vieworg[0];
        viewOrigins[viewCount][1] = vieworg[1];
        viewOrigins[viewCount][2] = vieworg[2];
        ++viewCount;
    }
    float bestDistSq = 0.0f;
    uint16_t farthest = DYNENT_INVALID_ID;
    const uint16_t liveCount = cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL];
    for (uint16_t id = cm.originalDynEntCount; id < liveCount; ++id)
    {
        if (IsFree(id))
            continue;
        const float* origin = DynEnt_GetClientPose(id, DYNENT_DRAW_MODEL)->pose.origin;
        float distSq = FLT_MAX;
        for (int v = 0; v < viewCount; ++v)
        {
            const float d = DistSq(origin, viewOrigins[v]);
            if (d < distSq)
                distSq = d;
        }
        // Strictly above: the lowest id wins ties, and a model standing on a viewer is never chosen.
        if (distSq > bestDistSq)
        {
            bestDistSq = distSq;
            farthest = id;
        }
    }
    if (farthest != DYNENT_INVALID_ID)
        DynEntCl_DestroyEntityModel(farthest);
}

void DynEntCl_DestroyEntityModel(uint16_t id)
{
    // A slot given back twice would sit twice on the free list and overrun it.
    if (id < cm.originalDynEntCount || id >= cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] || IsFree(id))
        return;
    DynEntityClient* client = DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL);
    client->flags = 0;
    client->health = -1;
    if (client->physObjId != 0 && client->physObjId != -1)
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, client->physObjId);
    client->physObjId = 0;
    DynEntCl_SetBurning(id, DYNENT_DRAW_MODEL, false);
    DynEntCl_UnlinkEntity(id, DYNENT_DRAW_MODEL);
    // Its fade goes with it, or the fade would later destroy whatever model takes the slot next.
    const uint16_t absId = DynEnt_GetClientAbsId(id, DYNENT_DRAW_MODEL);
    for (int i = 0; i < gNumFadingDynEnts; ++i)
    {
        if (gDynEntFadeData[i].id == absId)
        {
            RemoveFade(i);
            break;
        }
    }
    if (id == cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] - 1)
        --cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL];
    empty_slots[empty_slots_count++] = id;
}

uint16_t DynEntCl_CreateEntityModel(XModel* model, const float* quat, const float* origin,
                                    const float* hitPos, const float* hitDir, int mod)
{
    const uint16_t id = DynEntCl_AddEntityModel();
    if (id == DYNENT_INVALID_ID)
        return DYNENT_INVALID_ID;
    DynEntityDef* def = DynEnt_GetEntityDef(id, DYNENT_DRAW_MODEL);
    *def = DynEntityDef{};
    def->type = DYNENT_TYPE_CLUTTER;
    for (int i = 0; i < 4; ++i)
        def->pose.quat[i] = quat[i];
    for (int i = 0; i < 3; ++i)
        def->pose.origin[i] = origin[i];
    def->xModel = model;
    def->physPreset = model->physPreset;
    def->health = 0;
    def->contents = model->contents;
    def->flags = DYNENT_DEF_SPAWNED;
    for (uint8_t& index : def->physConstraints)
        index = DYNENT_NO_CONSTRAINT;
    if (model->physGeoms)
        def->mass = model->physGeoms->mass;

    DynEntityClient* client = DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL);
    DynEnt_GetClientPose(id, DYNENT_DRAW_MODEL)->pose = def->pose;
    DynEnt_DestroyPhysics(PHYS_WORLD_ENTITIES, def, client);
    client->flags = DYNENT_CL_VISIBLE;
    client->health = 0;
    client->fadeTime = 0;
    client->flags |= DYNENT_CL_ACTIVE;
    DynEntityColl* coll = DynEnt_GetEntityColl(DYNENT_COLL_CLIENT_MODEL, id);
    coll->sector = 0;
    coll->nextEntInSector = 0;
    DynEntCl_LinkModel(id);

    if (DynEnt_GetEntityProps(def->type)->usePhysics && !client->physObjId)
        DynEntCl_CreatePhysObj(def, client, &DynEnt_GetClientPose(id, DYNENT_DRAW_MODEL)->pose);
    if (client->physObjId)
        Push(client->physObjId, model->physPreset, hitPos, hitDir, mod);
    ++dynEnt_runCounts.spawned;
    return id;
}

void DynEntCl_SetFadeOut(uint16_t id, DynEntityDrawType drawType)
{
    // Only spawned models fade: the fade ends in giving the slot back.
    if (id == DYNENT_INVALID_ID || !cgArray || drawType != DYNENT_DRAW_MODEL || id < cm.originalDynEntCount ||
        id >= cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL])
        return;
    const int now = cgArray[0].time;
    const uint16_t absId = DynEnt_GetClientAbsId(id, drawType);
    // A second fade of the same model would outlive it and take the slot's next model.
    for (int i = 0; i < gNumFadingDynEnts; ++i)
    {
        if (gDynEntFadeData[i].id == absId)
            return;
    }
    if (gNumFadingDynEnts < DYNENT_MAX_FADES)
    {
        gDynEntFadeData[gNumFadingDynEnts++] = {absId, now};
        return;
    }
    int oldest = -1;
    int oldestAge = 0;
    for (int i = 0; i < gNumFadingDynEnts; ++i)
    {
        const int age = now - gDynEntFadeData[i].startTime;
        if (age > oldestAge)
        {
            oldestAge = age;
            oldest = i;
        }
    }
    // Every entry started this very frame: the request is dropped and the model never fades.
    if (oldest < 0)
        return;
    // Taken out of the list first, so that the destroy leaves the entry in place for the new model.
    const uint16_t evicted = gDynEntFadeData[oldest].id;
    gDynEntFadeData[oldest] = {absId, now};
    uint16_t evictedId;
    DynEntityDrawType evictedType;
    DynEnt_GetClientIdDrawType(evicted, &evictedId, &evictedType);
    DynEntCl_DestroyEntityModel(evictedId);
}

void DynEnt_UpdateFading(int currentTime)
{
    for (int i = 0; i < gNumFadingDynEnts; ++i)
    {
        const int age = currentTime - gDynEntFadeData[i].startTime;
        if (age <= DYNENT_FADE_DELAY_MS)
            continue;
        DynEntityClient* client = DynEnt_GetClientEntity(gDynEntFadeData[i].id);
        if (client->physObjId)
            Phys_ObjSetBuoyancy(client->physObjId, DYNENT_FADE_BUOYANCY);
        const int fadeTime = age - DYNENT_FADE_DELAY_MS;
        client->fadeTime = static_cast<uint16_t>(fadeTime > 0xFFFF ? 0xFFFF : fadeTime);
        if (fadeTime > DYNENT_FADE_MS)
        {
            uint16_t id;
            DynEntityDrawType drawType;
            const uint16_t absId = gDynEntFadeData[i].id;
            DynEnt_GetClientIdDrawType(absId, &id, &drawType);
            // Takes the entry out too, moving the last one into its place: that one waits for the next
            // frame.
            DynEntCl_DestroyEntityModel(id);
            if (i < gNumFadingDynEnts && gDynEntFadeData[i].id == absId)
                RemoveFade(i);
        }
    }
}

float DynEntCl_GetFadeTime(uint16_t id, DynEntityDrawType drawType)
{
    const float frac = static_cast<float>(DynEnt_GetClientEntity(id, drawType)->fadeTime) / 1000.0f;
    return frac < 0.0f ? 0.0f : (frac > 1.0f ? 1.0f : frac);
}

void DynEnt_ResetFading()
{
    gNumFadingDynEnts = 0;
}
