// Reads arbitrary bytes as the destructible hit events a server sends: each event's entity state goes
// whole into the client's hit event, against four destructible entities of three shapes (stages that
// throw props, a piece that shakes, a launched piece on a vehicle), and a frame of the destructibles'
// update runs after each.
#include "fuzz/fuzz_engine.h"

#include "anim/xmodel.h"
#include "bgame/bg_public.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_frame.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "collision/cm_physconstraint.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "database/xasset.h"
#include "game_physics/destructible.h"
#include "sound/sound.h"
#include "ui/ui_menus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// Builds one client game on the first call, points the client's global arrays at it and keeps it
// for the life of the process. Each run clears the cg_s record, gives back and remakes four
// destructibles that share one definition, then cuts the input into alternating Header and
// entityState_s records. A pair drives one hit event, then one update with the header's time step.
// Setup has to come before the reset, which works through the global arrays and copies the
// definition's piece healths.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int kEntities = 4; // entity numbers 1 .. 4
// Both the name of each model's single bone and piece 1's attachBoneHash, so the two match.
constexpr uint16_t kBone = 77;

// The XModel points at this object's own bone and base, so a copy or move would keep pointers into
// the old object. Build it in place, as ClientGame does.
struct Model
{
    explicit Model(const char* name, PhysPreset* preset)
    {
        model.name = name;
        model.numBones = 1;
        model.numRootBones = 1;
        model.boneNames = &bone;
        model.baseMat = &base;
        model.physPreset = preset;
    }
    XModel model{};
    uint16_t bone = kBone;
    DObjAnimMat base{{0, 0, 0, 1}, {0, 0, 0}, 2};
};

// Owns the storage behind the global arrays and the destructible definition. The definition's
// parts refer to each other by address, so the object has to stay where it was built.
struct ClientGame
{
    std::unique_ptr<cg_s> cg = std::make_unique<cg_s>();
    std::unique_ptr<cgs_t> cgs = std::make_unique<cgs_t>();
    std::unique_ptr<UiContext> dc = std::make_unique<UiContext>();
    std::unique_ptr<centity_s[]> entities = std::make_unique<centity_s[]>(CG_MAX_ENTITIES);
    std::unique_ptr<weaponInfo_s[]> weapons = std::make_unique<weaponInfo_s[]>(CG_MAX_WEAPON_INFOS);
    std::unique_ptr<float[][3]> origins = std::make_unique<float[][3]>(CG_MAX_ENTITY_NUMBERS);
    std::unique_ptr<fake_centity_s[][CG_MAX_FAKE_ENTITIES]> fake =
        std::make_unique<fake_centity_s[][CG_MAX_FAKE_ENTITIES]>(CG_MAX_LOCAL_CLIENTS);
    std::unique_ptr<unsigned char[][CG_MAX_FAKE_ENTITIES]> inuse =
        std::make_unique<unsigned char[][CG_MAX_FAKE_ENTITIES]>(CG_MAX_LOCAL_CLIENTS);
    std::unique_ptr<clientActive_t> client = std::make_unique<clientActive_t>();

    PhysPreset preset{};
    Model stage0{"stage0", nullptr}, stage1{"stage1", nullptr}, stage2{"stage2", &preset};
    Model bits{"bits", &preset}, bare{"bare", nullptr};
    snd_alias_list_t sound{"destructible_fuzz", nullptr, 0};
    PhysConstraints shake{};
    PhysConstraints launch{};
    DestructiblePiece pieces[3]{};
    DestructibleDef def{};
    cgVehicle_s vehicle{};
};

void RegisterDvars()
{
    BG_RegisterDvars();
    CG_RegisterDvars();
}

void BuildDefinition(ClientGame& game)
{
    game.shake.count = 1;
    game.shake.data[0].type = CONSTRAINT_FAKE_SHAKE;
    game.shake.data[0].power = 20.0f;
    game.shake.data[0].damp = 4.0f;
    game.shake.data[0].scale[0] = game.shake.data[0].scale[1] = game.shake.data[0].scale[2] = 1.0f;
    game.launch.count = 1;
    game.launch.data[0].type = CONSTRAINT_LAUNCH;
    game.launch.data[0].power = 300.0f;
    game.launch.data[0].spin_scale = 8.0f;
    const float thresholds[3] = {0.75f, 0.5f, 0.0f};
    XModel* stages[3] = {&game.stage0.model, &game.stage1.model, &game.stage2.model};
    for (int i = 0; i < 3; ++i)
    {
        DestructiblePiece& p = game.pieces[i];
        p.health = 100 + 50 * i;
        // Pieces 1 and 2 name piece 0 as parent. Piece 0 gets 0xFF, which is no index into the
        // three pieces.
        p.parentPiece = i == 0 ? 0xFF : 0;
        p.parentDamagePercent = 0.5f;
        p.bulletDamageScale = 1.0f;
        p.explosiveDamageScale = 1.0f;
        p.damageSound = &game.sound;
        for (int s = 0; s < 3; ++s)
        {
            p.dmodels[s].model = stages[s];
            p.dmodels[s].breakHealth = thresholds[s];
            p.dmodels[s].breakSound = &game.sound;
            p.dmodels[s].spawnModel[0] = &game.bits.model;
            p.dmodels[s].spawnModel[1] = &game.bare.model; // no preset: left out with a warning
        }
    }
    game.pieces[1].attachBone = "tag_fuzz";
    game.pieces[1].attachBoneHash = kBone;
    game.pieces[1].physConstraints = &game.shake;
    // Set on one stage of one piece only, so both event kinds can meet flagged and unflagged
    // stages.
    game.pieces[1].dmodels[1].flags = DESTRUCTIBLE_STAGE_EXPLOSIVE_ONLY;
    game.pieces[2].physConstraints = &game.launch;
    game.def.name = "fuzz";
    // Has to stay within the size of the pieces array, because ResetDestructibles loops to this
    // count over it.
    game.def.numPieces = 3;
    game.def.pieces = game.pieces;
}

// The object is never deleted, since the globals point into it between runs. Only index 0 of the
// per-client arrays is filled, matching the local client 0 passed in the calls below.
ClientGame& StartOnce()
{
    static ClientGame* game;
    if (game)
        return *game;
    Fuzz_StartEngineOnce();
    Fuzz_ResetRegistry(RegisterDvars);
    game = new ClientGame;
    cgArray = game->cg.get();
    cgsArray = game->cgs.get();
    cgDC = game->dc.get();
    cg_entitiesArray[0] = game->entities.get();
    cg_weaponsArray[0] = game->weapons.get();
    cg_entityOriginArray[0] = game->origins.get();
    cg_fakeEntitiesArray = game->fake.get();
    cg_fakeEntitiesInuseArray = game->inuse.get();
    clients = game->client.get();
    // Counts the zeroed first byte of the string data as used, so offset 0 stays an empty text for
    // config strings that were never set.
    clients->gameState.dataCount = 1;
    BuildDefinition(*game);
    return *game;
}

// Every client record given back and the destructible entities made again at full health.
void ResetDestructibles(ClientGame& game)
{
    // Walks the whole table rather than entities 1 to 4, so a record held under another entity
    // number is given back too.
    Destructible* table = CG_DestructibleClientTable();
    for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE; ++i)
        if (table[i].entNum != DESTRUCTIBLE_FREE_ENTNUM)
            CG_FreeDestructible(&table[i]);
    CG_FreeAllDestructiblePoses();
    CG_ClearSoundPlaybackTracking();
    for (int e = 1; e <= kEntities; ++e)
    {
        centity_s& cent = game.entities[e];
        // Also drops the old destructible pointer, whose record was freed above; the fields below
        // have to be set after this.
        std::memset(static_cast<void*>(&cent), 0, sizeof(cent));
        cent.nextState.number = e;
        cent.nextState.eType = e == kEntities ? ET_VEHICLE : ET_SCRIPTMOVER;
        cent.nextState.lerp.eFlags = EF_DESTRUCTIBLE_ENTITY;
        cent.pose.origin[0] = 100.0f * static_cast<float>(e);
        if (e == kEntities)
            cent.vehicleInfo = &game.vehicle;
        Destructible* d = CG_GetFreeDestructible(0, e);
        d->ddef = &game.def;
        d->entNum = e;
        d->clientNum = 0;
        d->flags = DESTRUCTIBLE_INITIALISED;
        // Full health is 100, 150 and 200 for the three pieces, which fits int16_t.
        for (int i = 0; i < game.def.numPieces; ++i)
            d->pieceHealth[i] = static_cast<int16_t>(game.pieces[i].health);
        // Completes the link in both directions: the record holds the entity number and the entity
        // holds the record.
        cent.destructible = d;
    }
}

// Copies what is left, up to sizeof(T), and leaves the rest zero: 10 bytes left for a 40-byte
// record give 10 copied, 30 zero and size 0. T has to be trivially copyable.
template <class T> void Take(const uint8_t*& data, size_t& size, T* out)
{
    std::memset(static_cast<void*>(out), 0, sizeof(T));
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    // With no input left, data may be null, which memcpy does not allow even for zero bytes.
    if (n)
        std::memcpy(static_cast<void*>(out), data, n);
    data += n;
    size -= n;
}

struct Header
{
    uint8_t explosion; // bit 0: the explosion's event, else the bullet's
    uint8_t frameMsec; // the frame after the event
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClientGame& game = StartOnce();
    *game.cg = cg_s{};
    // Each run starts from the same clock. Sixteen frames of at most 255 ms add no more than 4080.
    game.cg->time = 10000;
    try
    {
        ComErrorSite site;
        // Inside the try, so an error raised while records are freed or taken also ends the run at
        // the catch.
        ResetDestructibles(game);
        // At most 16 events a run: enough to break every stage, short enough to stay fast.
        for (int n = 0; n < 16 && size; ++n)
        {
            Header header;
            // A short tail still makes a whole event: the single byte 0x01 gives an explosion hit
            // with an all-zero entity state and a 0 ms frame.
            Take(data, size, &header);
            entityState_s es;
            Take(data, size, &es);
            const int event =
                (header.explosion & 1) ? EV_DESTRUCTIBLE_EXPLOSION_HIT : EV_DESTRUCTIBLE_BULLET_HIT;
            CG_DestructibleHitEvent(0, event, &es);
            // The clock moves before the update, so the update sees a time that already includes
            // the step it is given.
            game.cg->time += header.frameMsec;
            CG_UpdateDestructibles(header.frameMsec);
        }
    }
    catch (const ComErrorUnwind&)
    {
        // Cleared so the next run does not begin with an error still marked as entered.
        // Destructibles left half changed are remade by that run's reset.
        com_errorEntered = 0;
    }
    return 0;
}
