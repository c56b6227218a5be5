// A writer-made zone of destructible definitions and the constraint sets their models and pieces name (a
// car of five pieces in stages, parents passing damage down, a hinge set on a door's model, a shake set
// and a launch set), its inflated content spoiled by the input (a 16-bit position and a byte to store
// there, per change): the loader and its checks must refuse or accept without reading outside the
// records, and what they accept is walked as the stages, the damage and the articulated bodies walk it,
// then spawned on a level as the map's script models of both definitions, whose pieces the server
// builds into each entity's models, damaged by bullets on each drawn model, a burn, scripted blows on
// each piece and a blast (stages changing, breaking, launching and sending hit events), and built again
// at each lower health down to destroyed, with the hit state written and read back for every piece.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "collision/cm_physconstraint.h"
#include "collision/sv_world.h"
#include "core/com_dobj.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_floor.h"
#include "game/g_dobj.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_spawn.h"
#include "game/g_spawn_vars.h"
#include "game_physics/destructible.h"
#include "game_script/game_script.h"
#include "server/sv_world_data.h"
#include "support/server_support.h"
#include "support/xmodel_store.h"
#include "tools/ff_writer.h"

#include "anim/xmodel.h"
#include "bgame/bg_public.h"

#include <array>
#include <cstddef>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
struct BaseAssets
{
    PhysConstraints hinge = {"door_hinge", 2, {}};
    PhysConstraints shake = {"sign_shake", 1, {}};
    PhysConstraints launch = {"hood_launch", 1, {}};
    XModelStore models;
    XModel *body, *dented, *wreck, *door, *hood, *plank;
    PhysPreset metal = {"metal", 0, 20.0f, 0.3f, 0.8f, 1, 1, nullptr, 0, 0, 0, 1};
    DestructiblePiece pieces[5] = {};
    DestructibleDef car{};
    DestructiblePiece signPieces[2] = {};
    DestructibleDef sign{};
};

std::vector<uint8_t> BaseContent(BaseAssets* a)
{
    a->hinge.data[0].type = CONSTRAINT_HINGE;
    a->hinge.data[0].attach_point_type1 = ATTACH_POINT_BONE;
    a->hinge.data[0].target_bone1 = "tag_door";
    a->hinge.data[0].target_bone2 = "parent";
    a->hinge.data[0].offset[0] = 24;
    a->hinge.data[0].timeout = 5;
    a->hinge.data[0].max_health = 60;
    a->hinge.data[0].damp = 0.5f;
    a->hinge.data[0].minAngle = -80;
    a->hinge.data[1].type = CONSTRAINT_ACTUATOR;
    a->hinge.data[1].target_bone1 = "tag_door";
    a->hinge.data[1].target_bone2 = "body_animate_jnt";
    a->hinge.data[1].power = 4;
    a->shake.data[0].type = CONSTRAINT_FAKE_SHAKE;
    a->shake.data[0].power = 6;
    a->shake.data[0].damp = 0.85f;
    a->shake.data[0].scale[0] = a->shake.data[0].scale[1] = a->shake.data[0].scale[2] = 1;
    a->launch.data[0].type = CONSTRAINT_LAUNCH;
    a->launch.data[0].power = 400;
    a->launch.data[0].spin_scale = 6;
    // Bodies with the pieces' bones (the zone's strings 1 to 8), and pieces on their own bone.
    const std::vector<uint16_t> bodyBones = {1, 2, 3, 4, 6, 8};
    const std::vector<uint8_t> bodyParents = {1, 2, 3, 4, 5};
    const std::vector<float> bodyTrans = {-4, 30, 22, 40, 0, 34, 0, 0, 40, 40, 28, 10, 0, 0, 60};
    const std::vector<std::array<float, 3>> bodyPlaces = {{0, 0, 0},  {-4, 30, 22}, {40, 0, 34},
                                                          {0, 0, 40}, {40, 28, 10}, {0, 0, 60}};
    auto body = [&](const char* name) -> XModel*
    { return &a->models.Build(name, bodyBones, bodyParents, bodyTrans, bodyPlaces, 70); };
    auto piece = [&](const char* name, uint16_t bone) -> XModel* {
        return &a->models.Build(name, {1, bone}, {1}, {0, 0, 0}, {{0, 0, 0}, {0, 0, 0}}, 30);
    };
    a->body = body("body");
    a->dented = body("body_dented");
    a->wreck = body("wreck");
    a->wreck->physPreset = &a->metal;
    a->door = piece("door", 2);
    a->door->physPreset = &a->metal;
    a->door->physConstraints = &a->hinge;
    a->hood = piece("hood", 3);
    a->hood->physPreset = &a->metal;
    a->plank = piece("plank", 6);
    a->plank->physPreset = &a->metal;

    DestructiblePiece* p = a->pieces;
    p[0].health = 600;
    p[0].entityDamageTransfer = 0.5f;
    p[0].bulletDamageScale = p[0].explosiveDamageScale = 1;
    p[0].dmodels[0] = {a->body, 0.6f, 0, nullptr, nullptr, "dented", nullptr, {}};
    p[0].dmodels[1] = {a->dented, 0.25f,   DESTRUCTIBLE_STAGE_EXPLOSIVE_ONLY, nullptr, nullptr,
                       nullptr,   nullptr, {a->plank, nullptr, a->plank}};
    p[0].dmodels[2] = {a->wreck, 0, 0, nullptr, nullptr, nullptr, "fire_loop", {}};
    p[1].attachBone = "tag_door";
    p[1].attachBoneHash = 2;
    p[1].health = 80;
    p[1].parentDamagePercent = 0.2f;
    p[1].bulletDamageScale = p[1].explosiveDamageScale = 1;
    p[1].dmodels[0] = {a->door, 0, 0, nullptr, nullptr, nullptr, nullptr, {}};
    p[2].attachBone = "tag_hood";
    p[2].attachBoneHash = 3;
    p[2].health = 150;
    p[2].parentDamagePercent = 0.25f;
    p[2].physConstraints = &a->launch;
    p[2].dmodels[0] = {a->hood, 0.5f, 0, nullptr, nullptr, nullptr, nullptr, {a->plank}};
    p[2].dmodels[1] = {a->hood, 0, 0, nullptr, nullptr, nullptr, nullptr, {}};
    p[3].attachBone = "tag_glass";
    p[3].attachBoneHash = 4;
    p[3].health = 40;
    p[3].parentPiece = 2;
    p[3].parentDamagePercent = 0.5f;
    p[3].enableLabel = 5;
    p[3].dmodels[0] = {a->body, 0.5f, 0, nullptr, nullptr, nullptr, nullptr, {}};
    p[4].attachBone = "tag_wheel";
    p[4].attachBoneHash = 6;
    p[4].health = 100;
    p[4].enableLabel = 7;
    p[4].dmodels[0] = {a->plank, 0, 0, nullptr, nullptr, nullptr, nullptr, {}};
    a->car = {"car", a->body, 5, a->pieces, 0};

    a->signPieces[0].health = 1000;
    a->signPieces[0].dmodels[0].model = a->body;
    a->signPieces[1].attachBone = "tag_sign";
    a->signPieces[1].attachBoneHash = 8;
    a->signPieces[1].health = 400;
    a->signPieces[1].physConstraints = &a->shake;
    a->signPieces[1].dmodels[0] = {a->plank, 0.5f, 0, nullptr, nullptr, nullptr, nullptr, {}};
    a->signPieces[1].dmodels[1].model = a->hood;
    a->sign = {"sign", nullptr, 2, a->signPieces, 0};

    FFZone zone;
    zone.firstStringNull = true;
    zone.scriptStrings = {"",          "tag_origin", "tag_door",   "tag_hood", "tag_glass",
                          "car_glass", "tag_wheel",  "left_tread", "tag_sign"};
    zone.assets = {{ASSET_TYPE_PHYSPRESET, {.physPreset = &a->metal}},
                   {ASSET_TYPE_PHYSCONSTRAINTS, {.physConstraints = &a->hinge}},
                   {ASSET_TYPE_XMODEL, {.model = a->body}},
                   {ASSET_TYPE_XMODEL, {.model = a->dented}},
                   {ASSET_TYPE_XMODEL, {.model = a->wreck}},
                   {ASSET_TYPE_XMODEL, {.model = a->door}},
                   {ASSET_TYPE_XMODEL, {.model = a->hood}},
                   {ASSET_TYPE_XMODEL, {.model = a->plank}},
                   {ASSET_TYPE_PHYSCONSTRAINTS, {.physConstraints = &a->shake}},
                   {ASSET_TYPE_DESTRUCTIBLEDEF, {.destructibleDef = &a->car}},
                   {ASSET_TYPE_DESTRUCTIBLEDEF, {.destructibleDef = &a->sign}}};
    return FF_WriteInflated(zone);
}

// The zone's own asset of that name, or null (a spoiled name leaves none).
XAssetHeader ZoneAsset(XAssetType type, const char* name)
{
    XAssetEntry* entry = DB_FindXAssetEntry(type, name);
    return entry && entry->zoneIndex ? entry->asset.header : XAssetHeader{};
}

// Everything a constraint set's readers take: the kinds, ends and numbers of the constraints it counts.
volatile unsigned g_sink;

void WalkConstraints(const PhysConstraints* set)
{
    if (!set)
        return;
    for (unsigned i = 0; i < set->count; ++i)
    {
        const PhysConstraint& c = set->data[i];
        unsigned seen = (unsigned)c.type + (unsigned)c.timeout * 1000u + (unsigned)c.min_health;
        for (const char* bone : {c.target_bone1, c.target_bone2})
            if (bone)
                seen += (unsigned)strlen(bone);
        seen += (unsigned)(c.damp + c.power + c.minAngle + c.maxAngle + c.spin_scale + c.offset[2] != 0);
        g_sink = g_sink + seen;
    }
}

// The stage rule at each health from full down to destroyed, the models each piece counts, its label, the
// hit state decoded for each piece at each stage, the damage passed from each piece down its children,
// and the models, sets and texts each stage names.
void WalkDefinition(DestructibleDef* def)
{
    if (!def)
        return;
    if (def->baseModel)
        g_sink = g_sink + (unsigned)strlen(def->baseModel->name);
    for (int i = 0; i < def->numPieces; ++i)
    {
        const DestructiblePiece& p = def->pieces[i];
        for (int health = p.health; health >= -1; health -= 1 + p.health / 7)
        {
            const int stage = Destructible_GetStage(def, i, health);
            if (stage >= 0)
                g_sink = g_sink + (unsigned)strlen(p.dmodels[stage].model->name);
            // The threshold a flagged stage holds non-explosive damage at.
            const int held = (int)((float)p.health * p.dmodels[stage < 0 ? 0 : stage].breakHealth) + 1;
            g_sink = g_sink + (unsigned)held;
        }
        g_sink = g_sink + (unsigned)Destructible_GetNumModelsForPiece(def, i) +
                 (unsigned)Destructible_GetPieceIndexForLabel(def, p.enableLabel);
        for (int stage = 0; stage < DESTRUCTIBLE_MAX_STAGES; ++stage)
        {
            LerpEntityStateDestructibleHit state{};
            (&state.modelState0)[stage] = 1u << i;
            g_sink = g_sink + (unsigned)GetHealthFromState(state, def, (unsigned char)i);
        }
        for (const DestructibleModel& m : p.dmodels)
        {
            for (const char* text : {m.breakNotify, m.loopSound})
                if (text)
                    g_sink = g_sink + (unsigned)strlen(text);
            for (const XModel* spawn : m.spawnModel)
                if (spawn)
                {
                    g_sink = g_sink + (unsigned)strlen(spawn->name);
                    WalkConstraints(spawn->physConstraints);
                }
            if (m.model)
            {
                WalkConstraints(m.model->physConstraints);
                if (m.model->physConstraints)
                    g_sink = g_sink + XDoll_Activate(*m.model->physConstraints, p.health);
            }
        }
        WalkConstraints(p.physConstraints);
        if (p.attachBone)
            g_sink = g_sink + (unsigned)strlen(p.attachBone) + p.attachBoneHash;
        // Damage given to a piece reaches every child whose share passes something on, and theirs in
        // turn, as the damage does; the loader refuses a ring that would never end.
        struct Pass
        {
            int piece;
            int damage;
        } stack[DESTRUCTIBLE_MAX_PIECES * DESTRUCTIBLE_MAX_PIECES];
        int top = 0, passes = 0;
        stack[top++] = {i, 1000};
        while (top)
        {
            const Pass at = stack[--top];
            ++passes;
            for (int j = 0; j < def->numPieces; ++j)
            {
                const int share = (int)((float)at.damage * def->pieces[j].parentDamagePercent);
                if (def->pieces[j].parentPiece == at.piece && share && top < (int)std::size(stack))
                    stack[top++] = {j, share};
            }
        }
        g_sink = g_sink + (unsigned)passes + (unsigned)(int)p.bulletDamageScale +
                 (unsigned)(int)p.explosiveDamageScale + (unsigned)(int)p.entityDamageTransfer;
    }
}

// The map's two destructibles: script models naming the definitions, as a level's entities do.
const char kEntities[] = "{\n\"classname\" \"worldspawn\"\n}\n"
                         "{\n\"classname\" \"script_model\"\n\"model\" \"body\"\n"
                         "\"destructibledef\" \"car\"\n\"origin\" \"0 0 0\"\n}\n"
                         "{\n\"classname\" \"script_model\"\n\"model\" \"body\"\n"
                         "\"destructibledef\" \"sign\"\n\"origin\" \"200 0 100\"\n}\n";

// Each spawned destructible damaged by the server's damage forms, then its pieces at every health from
// full down to destroyed, each state written into a hit state and read back piece by piece.
void DamageSpawned()
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        gentity_s* ent = &g_entities[i];
        Destructible* d = ent->r.inuse ? ent->destructible : nullptr;
        DestructibleDef* def = d ? d->ddef : nullptr;
        if (!def)
            continue;
        // Blows as the server game deals them: a bullet on each drawn model, a burn, a scripted blow on
        // each piece (and one past them), and a blast beside the entity.
        const float dir[3] = {1, 0, 0};
        const float point[3] = {ent->r.currentOrigin[0] - 20, ent->r.currentOrigin[1],
                                ent->r.currentOrigin[2] + 10};
        for (unsigned model = 0; model <= (unsigned)def->numPieces; ++model)
            g_sink = g_sink +
                     (unsigned)DestructibleDamage(ent, nullptr, dir, point, 35, MOD_RIFLE_BULLET, model, 0);
        g_sink = g_sink + (unsigned)DestructibleDamage(ent, nullptr, dir, point, 20, MOD_BURNED, 0, 0);
        for (int p = 0; p <= def->numPieces; ++p)
            g_sink = g_sink + (unsigned)(int)DestructibleDamage(ent, dir, point, 60.0f, MOD_RIFLE_BULLET, p);
        g_sink = g_sink + (unsigned)(int)DestructibleRadiusDamage(ent, point, 300.0f, 40.0f, 256.0f,
                                                                  MOD_GRENADE_SPLASH, nullptr);
        G_DObjUpdate(ent);
        // Then every health from full down to destroyed, the hit state written and read back each time.
        for (int step = 1; step <= 8; ++step)
        {
            for (int p = 0; p < def->numPieces; ++p)
                d->pieceHealth[p] = (int16_t)(def->pieces[p].health - (def->pieces[p].health + 1) * step / 8);
            G_DObjUpdate(ent);
            LerpEntityStateDestructibleHit state{};
            DestructibleEventSetPieceState(ent, state);
            for (int p = 0; p < def->numPieces; ++p)
                g_sink = g_sink + (unsigned)GetHealthFromState(state, def, (unsigned char)p);
        }
    }
}

void SpawnLevel()
{
    GScr_LoadConsts();
    EntHandle::Init();
    G_ResetLevel();
    G_InitGameRecords();
    CM_ClearWorld();
    G_InitGentity(&g_entities[0]);
    level.initializing = 1;
    level.time = 1000;
    ServerConfigstringsInUse configstrings;
    // Where an entity's state and shared part lie, as the game tells the server when it starts: the links
    // write an entity's bounds into its shared part.
    SV_LocateGameEntityParts(offsetof(gentity_s, s), offsetof(gentity_s, r));
    static char text[sizeof(kEntities)];
    memcpy(text, kEntities, sizeof(kEntities));
    MapEnts mapEnts = {"fuzz", text, (int)sizeof(kEntities)};
    MapEnts* savedMapEnts = cm.mapEnts;
    cm.mapEnts = &mapEnts;
    try
    {
        ComErrorSite site;
        G_ResetEntityParsePoint();
        G_SpawnEntitiesFromString();
        level.initializing = 0;
        DamageSpawned();
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    for (int i = 0; i < level.num_entities; ++i)
        if (g_entities[i].r.inuse)
            G_FreeEntity(&g_entities[i]);
    // What a freed entity left behind, and the labels: the next run starts with both tables empty.
    Destructible* table = Destructible_ServerTable();
    for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE; ++i)
        if (table[i].entNum != DESTRUCTIBLE_FREE_ENTNUM)
            Destructible_FreeDestructible(&table[i]);
    EnableAllDestructiblePieces();
    for (int entnum = 0; entnum < SERVER_DOBJ_HANDLE_COUNT; ++entnum)
        Com_SafeServerDObjFree(entnum);
    g_entityBeginParsePoint = nullptr;
    cm.mapEnts = savedMapEnts;
    Com_ResetParseSessions();
}

void UseAssets()
{
    WalkDefinition(ZoneAsset(ASSET_TYPE_DESTRUCTIBLEDEF, "car").destructibleDef);
    WalkDefinition(ZoneAsset(ASSET_TYPE_DESTRUCTIBLEDEF, "sign").destructibleDef);
    if (const XModel* door = ZoneAsset(ASSET_TYPE_XMODEL, "door").model)
        WalkConstraints(door->physConstraints);
    SpawnLevel();
}

// The base content with the input's changes.
std::vector<uint8_t> SpoilContent(const std::vector<uint8_t>& base, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> content = base;
    for (size_t i = 0; i + 3 <= size; i += 3)
        content[((size_t)data[i] << 8 | data[i + 1]) % base.size()] = data[i + 2];
    return content;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool inited;
    static BaseAssets assets;
    static std::vector<uint8_t> base;
    if (!inited)
    {
        Fuzz_LoadServerFloorOnce();
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        base = BaseContent(&assets);
        inited = true;
    }
    DB_ResetDatabaseForTest();
    Fuzz_ResetServerStrings();
    DB_MemSetLimitForTest(4u << 20);
    const std::vector<uint8_t> file = FF_WrapFile(SpoilContent(base, data, size));
    if (DB_LoadZoneBytesForTest(file.data(), file.size(), "fuzz", 1))
        UseAssets();
    return 0;
}
