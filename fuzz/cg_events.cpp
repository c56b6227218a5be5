// Reads arbitrary bytes as the entity states and player-state event rings that snapshots carry: the
// entity's state goes through the snapshot's event check and the event handler, and two versions of the
// local player's state through the player-state transition and its events.
#include "fuzz/fuzz_engine.h"

#include "bgame/bg_public.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_predict.h"
#include "client/cl_local.h"
#include "core/com_print.h"
#include "ui/ui_menus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
struct ClientGame
{
    std::unique_ptr<cg_s> cg = std::make_unique<cg_s>();
    std::unique_ptr<cgs_t> cgs = std::make_unique<cgs_t>();
    // The client game's menu context, which its notices show HUD menus in.
    std::unique_ptr<UiContext> dc = std::make_unique<UiContext>();
    std::unique_ptr<centity_s[]> entities = std::make_unique<centity_s[]>(CG_MAX_ENTITIES);
    std::unique_ptr<weaponInfo_s[]> weapons = std::make_unique<weaponInfo_s[]>(CG_MAX_WEAPON_INFOS);
    std::unique_ptr<float[][3]> origins = std::make_unique<float[][3]>(CG_MAX_ENTITY_NUMBERS);
    std::unique_ptr<fake_centity_s[][CG_MAX_FAKE_ENTITIES]> fake =
        std::make_unique<fake_centity_s[][CG_MAX_FAKE_ENTITIES]>(CG_MAX_LOCAL_CLIENTS);
    std::unique_ptr<unsigned char[][CG_MAX_FAKE_ENTITIES]> inuse =
        std::make_unique<unsigned char[][CG_MAX_FAKE_ENTITIES]>(CG_MAX_LOCAL_CLIENTS);
    std::unique_ptr<clientActive_t> client = std::make_unique<clientActive_t>();
};

void RegisterDvars()
{
    BG_RegisterDvars();
    CG_RegisterDvars();
}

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
    clients->gameState.dataCount = 1;
    return *game;
}

// Takes the next bytes into a record; what the input lacks stays zero.
template <class T> void Take(const uint8_t*& data, size_t& size, T* out)
{
    std::memset(static_cast<void*>(out), 0, sizeof(T));
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    if (n)
        std::memcpy(static_cast<void*>(out), data, n);
    data += n;
    size -= n;
}

// The server game only ever stores trajectory types of its enumeration: the bytes give one of them.
void MakeTrajectoryValid(trajectory_t* tr)
{
    int raw;
    std::memcpy(&raw, &tr->trType, sizeof(raw));
    tr->trType = static_cast<trType_t>(static_cast<unsigned int>(raw) % TR_COUNT);
}

// A player state's event ring and damage as a snapshot or prediction leaves them.
struct PlayerEvents
{
    int eventSequence;
    uint8_t events[MAX_PS_EVENTS];
    uint16_t eventParms[MAX_PS_EVENTS];
    int damageEvent;
    uint8_t damageYaw;
    uint8_t damagePitch;
    uint8_t damageCount;
};

void Apply(const PlayerEvents& in, playerState_s* ps)
{
    ps->eventSequence = in.eventSequence & 0xFF;
    for (int i = 0; i < MAX_PS_EVENTS; ++i)
    {
        ps->events[i] = in.events[i];
        ps->eventParms[i] = in.eventParms[i];
    }
    ps->damageEvent = in.damageEvent;
    ps->damageYaw = in.damageYaw;
    ps->damagePitch = in.damagePitch;
    ps->damageCount = in.damageCount;
}

struct Header
{
    uint8_t entity;     // which network entity the state belongs to
    uint8_t registered; // bit i: weapon 8i.. is registered
    uint8_t otherFlags; // of the next snapshot's player state
    uint8_t bobCycle;
    int16_t previousEventSequence;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClientGame& game = StartOnce();
    cg_s& cg = *game.cg;
    cg = cg_s{};
    cg.snap = &cg.activeSnapshots[0];
    cg.nextSnap = &cg.activeSnapshots[1];
    cg.time = 1000;
    cg.snap->serverTime = cg.nextSnap->serverTime = 1000;
    CG_InitLocalEntities(0); // tracers fly in the pool the client game's start empties

    Header header;
    Take(data, size, &header);
    for (int w = 0; w < CG_MAX_WEAPON_INFOS; ++w)
        game.weapons[w].registered = (header.registered >> (w / 16)) & 1;
    cg.nextSnap->ps.otherFlags = header.otherFlags;
    cg.nextSnap->ps.bobCycle = header.bobCycle;

    centity_s& cent = game.entities[header.entity];
    std::memset(static_cast<void*>(&cent), 0, sizeof(cent));
    Take(data, size, &cent.nextState);
    cent.nextState.number = header.entity;
    cent.nextState.eventSequence &= 0xFF;
    MakeTrajectoryValid(&cent.nextState.lerp.pos);
    MakeTrajectoryValid(&cent.nextState.lerp.apos);
    cent.currentState = cent.nextState.lerp;
    cent.previousEventSequence = header.previousEventSequence;

    PlayerEvents now;
    PlayerEvents before;
    Take(data, size, &now);
    Take(data, size, &before);
    playerState_s ps{};
    playerState_s ops{};
    Apply(now, &ps);
    Apply(before, &ops);

    try
    {
        ComErrorSite site;
        CG_CheckEvents(0, &cent);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    try
    {
        ComErrorSite site;
        CG_TransitionPlayerState(0, &ps, &ops);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    CG_ResetEventIndexWarnings();
    return 0;
}
