// The server game's spine: the record pools, the start of a level, one game frame with its phases and
// the dispatch of an entity's frame by kind, and the end of a level.
#include "game/g_main.h"

#include "ai/actor.h"
#include "ai/actor_local.h"
#include "ai/sentient_local.h"
#include "game/g_client.h"
#include "game/g_client_data.h"
#include "game/g_cmds_services.h" // player_die
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_frame_services.h"
#include "game/g_handle.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_misc.h"
#include "game/g_mover.h"
#include "game/g_save_memory.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_mover.h"
#include "game/g_server.h"
#include "game/g_sound_wait.h"
#include "game/g_spawn.h"
#include "game/g_spawn_funcs.h"
#include "game/g_spawn_vars.h"
#include "game/g_trigger.h"
#include "game_physics/destructible.h"

#include "ai/ai_level.h"
#include "ai/ai_turret.h"
#include "anim/xanim.h"
#include "bgame/bg_animation.h"
#include "bgame/bg_local.h"
#include "bgame/bg_public.h"
#include "bgame/bg_vehicle_anim.h"
#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/call_trace.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/curve_manager.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "effects/fx_server.h"
#include "game/g_missile.h"
#include "game/game.h"
#include "game_script/game_script.h"
#include "game_script/scr_data.h"
#include "platform/wii_aim.h"
#include "script/scr_array.h"
#include "script/scr_gamevars.h"
#include "script/scr_load.h"
#include "script/scr_main.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"
#include "server/sv_local.h"
#include "server/sv_snapshot.h"
#include "server/sv_world_data.h"
#include "sound/sound.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"

#include <cstddef>
#include <cstring>

// Owns the fixed arrays of entities, clients, actors and sentients and drives them through the
// life of a level. G_InitGame resets the level globals, loads or keeps the scripts, binds the
// arrays in G_InitGameRecords and spawns the entities. G_RunFrame then moves time on and walks the
// entity array in phases, yielding the thread between them, and G_ShutdownGame undoes the start.
// The phases share the level globals, above all the time, the frame number and the current index.
// Both G_InitGame and G_RunFrame point bgs at level_bgs and null it as they end.
gentity_s g_entities[MAX_GENTITIES];
gclient_s g_clients[MAX_GAME_CLIENTS];
actor_s g_actors[MAX_GAME_ACTORS];
sentient_s g_sentients[MAX_SENTIENTS];

namespace
{
constexpr scriptInstance_t SV_SCRIPTS = SCRIPTINSTANCE_SERVER;
// The server thread's slot: it is parked while a level starts.
constexpr unsigned int SERVER_THREAD_CONTEXT = 2;
// Room in the stack array that GScr_LoadScriptsAndAnims passes to the script loader for function
// handles.
constexpr int SCRIPT_FUNCTION_LIST_SIZE = 128;
// An event's entity lives this long after its event before it is freed or unlinked.
constexpr int EVENT_VALID_MSEC = 300;
// A notifying sound whose length the client never reported ends its wait after this long.
constexpr int SOUND_WAIT_DEFAULT_MSEC = 5000;
// An entity with this flag carries its expiry time in s.time2.
constexpr int EF_TIMED_OBJECT = 0x4000;
// Stands for fog that is never opaque. The squared distance gets the same value, as the true
// square would overflow to infinity.
constexpr float LARGEST_FINITE_FLOAT = 3.4028235e38f;

// The kind-specific part of an entity's frame; the first matching kind wins.
void G_RunFrameForEntityInternal(gentity_s* ent)
{
    // Clients, vehicles and player corpses are exempt even when they carry the flag. The
    // comparison is strict: with a time2 of 5000 the entity still runs at 5000 and is freed in the
    // first later frame.
    if (!ent->client && ent->s.eType != ET_VEHICLE && ent->s.eType != ET_PLAYER_CORPSE &&
        (ent->s.lerp.eFlags & EF_TIMED_OBJECT) && level.time > ent->s.time2)
    {
        G_FreeEntity(ent);
        return;
    }
    // An eventTime of zero means no event is pending. After an event at 1000 nothing happens up to
    // 1300; from 1301 bit 1 frees the entity and bit 2 only unlinks it. Bit 1 is tested first, so
    // an entity with both is freed.
    if (ent->r.eventTime && level.time - ent->r.eventTime > EVENT_VALID_MSEC)
    {
        if (ent->r.eventType & 1)
        {
            G_FreeEntity(ent);
            return;
        }
        if (ent->r.eventType & 2)
        {
            ent->r.eventType &= ~2;
            SV_UnlinkEntity(ent);
        }
        // Ends the wait. Without this the test above would pass again in each later frame.
        ent->r.eventTime = 0;
    }
    const int trType = ent->s.lerp.pos.trType;
    switch (ent->s.eType)
    {
    case ET_MISSILE:
        G_RunMissile(ent);
        return;
    case ET_ITEM:
        // An attached item is linked to its parent and gets neither mover nor item physics.
        // G_RunFrameForEntity has run the parent already, so the link works from the parent's
        // state of this frame.
        if (ent->tagInfo)
        {
            G_GeneralLink(ent);
            G_RunThink(ent);
        }
        else if (trType == TR_PHYSICS)
            G_RunMover(ent);
        else
            G_RunItem(ent);
        return;
    default:
        break;
    }
    const bool mover = ent->s.eType == ET_SCRIPTMOVER || ent->s.eType == ET_PRIMARY_LIGHT;
    // The range test relies on the ragdoll trajectory types being consecutive in their enum. It
    // comes before the physics object and client tests, so an entity in ragdoll never reaches
    // those; one that is not a mover gets its think and nothing else.
    if (trType >= TR_FIRST_RAGDOLL && trType <= TR_RAGDOLL_INTERPOLATE)
    {
        if (mover)
        {
            SV_Flame_Apply_Damage(ent);
            G_RunMover(ent);
        }
        else
            G_RunThink(ent);
        return;
    }
    // Tested before the mover kind, so a script mover with a physics object runs as an item,
    // without flame damage or G_RunMover in this frame.
    if (ent->physicsObject)
    {
        G_RunItem(ent);
        return;
    }
    if (mover)
    {
        SV_Flame_Apply_Damage(ent);
        G_RunMover(ent);
        return;
    }
    if (ent->client)
    {
        G_RunClient(ent);
        return;
    }
    // The link comes first so that the flame damage and the think below work on an entity that has
    // already followed its parent.
    if (ent->s.eType == ET_GENERAL && ent->tagInfo)
        G_GeneralLink(ent);
    SV_Flame_Apply_Damage(ent);
    G_RunThink(ent);
}

// The entity's gas weapon burns and a player's weapon cools, whoever holds the weapon.
void G_UpdateWeapons(gentity_s* ent)
{
    // Each branch finds the weapon in a different place: a client's in its player state, an
    // actor's by looking up its weapon name, a vehicle's or turret's in the entity state. The
    // first match wins, and an entity of no such kind leaves early.
    WeaponDef* weapDef;
    if (ent->client)
        weapDef = BG_GetWeaponDef(ent->client->ps.weapon);
    else if (ent->actor)
        weapDef =
            BG_GetWeaponDef(G_GetWeaponIndexForName(SL_ConvertToString(ent->actor->weaponName, SV_SCRIPTS)));
    else if (ent->scr_vehicle || ent->pTurretInfo)
        weapDef = BG_GetWeaponDef(ent->s.weapon);
    else
        return;
    // Either the class or the type is enough to make it a gas weapon. A null definition skips only
    // the flame step; a client still gets its overheat update below.
    if (weapDef && (weapDef->weapClass == WEAPCLASS_GAS || weapDef->weapType == WEAPTYPE_GAS))
    {
        weaponParms parms{};
        parms.weapDef = weapDef;
        G_CalcMuzzlePoints(ent, &parms);
        Weapon_Flamethrower_Update(ent, &parms);
    }
    if (ent->client)
        Weapon_Overheat_Update(ent);
}

// A pass of the animation phase over the entities, from entity 1: an entity whose notetracks woke script
// threads runs its update again, and the pass over flagged entities repeats.
void G_UpdateAnimations(bool flaggedOnly)
{
    // The count is read again at each step, so if a woken script raises it by spawning an entity,
    // that entity is visited in this same pass.
    for (level.currentIndex = 1; level.currentIndex < level.num_entities; ++level.currentIndex)
    {
        gentity_s* ent = &g_entities[level.currentIndex];
        const bool eligible = ent->r.inuse && !(ent->flags & FL_NOPHYSICS_ANIM) &&
                              (!flaggedOnly || (ent->flags & FL_ANIM_UPDATE));
        if (eligible)
        {
            // Threads run after each successful update, before the next one, so a script reacts to
            // one notetrack before the animation delivers more. The mark asks G_RunFrame for
            // another pass, since a script may have changed an entity this pass has already left
            // behind.
            while (G_DObjUpdateServerTime(ent, 1))
            {
                Scr_RunCurrentThreads(SV_SCRIPTS);
                level.checkAnimChange = true;
            }
        }
        // Culling belongs to the full pass, so it happens once a frame for a slot however often
        // the flagged pass repeats. It is not tied to eligibility: unused slots are handed over
        // too.
        if (!flaggedOnly)
            G_UpdateIKCulling(ent);
    }
}

// Prints each slot, used or not, then switches the variable off so that one request gives one
// listing instead of one per frame.
void G_ListEntities()
{
    for (int i = 0; i < MAX_GENTITIES; ++i)
        Com_Printf(CON_CHANNEL_SERVER, "%4i: %s\n", i,
                   SL_ConvertToString(g_entities[i].classname, SV_SCRIPTS));
    Dvar_SetBool(g_listEntity, false);
}

} // namespace

// Hands over base addresses with record sizes, so the server can step through the arrays without
// knowing the record types. The level pointers must be bound before this, which is why
// G_InitGameRecords calls it last.
void G_LocateGameData()
{
    SV_LocateGameData(level.gentities, level.num_entities, sizeof(gentity_s), &level.clients[0].ps,
                      sizeof(gclient_s), level.actors, sizeof(actor_s));
    // The snapshots reach these members of the native records through their offsets.
    SV_LocateGameEntityParts(offsetof(gentity_s, s), offsetof(gentity_s, r));
    SV_LocateGameClients(offsetof(gentity_s, client));
    SV_LocateGameSentients(offsetof(gentity_s, sentient));
    SV_LocateGameActorsInUse(offsetof(actor_s, inuse));
}

// ---- the per-kind callbacks --------------------------------------------------------------------------

// An entity's handler byte selects its row; a callback a kind does not have is null.
const entityHandler_t entityHandlers[ENTITY_HANDLER_COUNT] = {
    /* EH_NULL */ {},
    // A restored actor until its think is set up again: everything of an actor but the think.
    /* EH_ACTOR_NOTHINK */
    {.touch = Actor_Touch,
     .pain = Actor_Pain,
     .die = Actor_Die,
     .entinfo = Actor_EntInfo,
     .controller = actor_controller},
    /* EH_ACTOR */
    {.think = Actor_Think,
     .touch = Actor_Touch,
     .pain = Actor_Pain,
     .die = Actor_Die,
     .entinfo = Actor_EntInfo,
     .controller = actor_controller},
    /* EH_ACTOR_CORPSE */ {.think = Actor_CorpseThink, .entinfo = misc_EntInfo},
    /* EH_TRIGGER_MULTIPLE */ {.touch = Touch_Multi},
    /* EH_TRIGGER_FRIENDLYCHAIN */ {.touch = Touch_FriendlyChain},
    /* EH_TRIGGER_HURT_OFF */ {.use = hurt_use},
    /* EH_TRIGGER_HURT_ON */ {.touch = hurt_touch, .use = hurt_use},
    /* EH_TRIGGER_DAMAGE */
    {.use = Use_trigger_damage, .pain = Pain_trigger_damage, .die = Die_trigger_damage},
    /* EH_VEHICLE_INIT */
    {.think = Scr_Vehicle_Init,
     .touch = Scr_Vehicle_Touch,
     .use = Scr_Vehicle_Use,
     .pain = Scr_Vehicle_Pain,
     .die = Scr_Vehicle_Die,
     .entinfo = misc_EntInfo,
     .controller = Scr_Vehicle_Controller},
    /* EH_VEHICLE */
    {.think = Scr_Vehicle_Think,
     .touch = Scr_Vehicle_Touch,
     .use = Scr_Vehicle_Use,
     .pain = Scr_Vehicle_Pain,
     .die = Scr_Vehicle_Die,
     .entinfo = Vehicle_EntInfo,
     .controller = Scr_Vehicle_Controller},
    /* EH_VEHICLE_FREED */ {.entinfo = misc_EntInfo},
    /* EH_SCRIPT_MOVER */ {.reached = Reached_ScriptMover},
    /* EH_SCRIPT_MODEL */ {.reached = Reached_ScriptMover, .entinfo = misc_EntInfo},
    /* EH_GRENADE */
    {.think = G_ExplodeMissile,
     .touch = Touch_Item_Auto,
     .entinfo = misc_EntInfo,
     .methodOfDeath = MOD_GRENADE,
     .splashMethodOfDeath = MOD_GRENADE_SPLASH},
    /* EH_TIMED_OBJECT */ {.think = G_TimedObjectThink},
    /* EH_ROCKET */
    {.think = G_ExplodeMissile,
     .entinfo = misc_EntInfo,
     .methodOfDeath = MOD_PROJECTILE,
     .splashMethodOfDeath = MOD_PROJECTILE_SPLASH},
    /* EH_SPAWN_POINT */ {.think = G_FinishSetupSpawnPoint},
    /* EH_CLIENT */ {.touch = Client_Touch, .die = player_die, .controller = G_PlayerController},
    /* EH_CLIENT_NOT_PLAYING */ {.die = player_die},
    /* EH_CLIENT_DEAD */ {.touch = Client_Touch, .controller = G_PlayerController},
    /* EH_HEAD_HIT */ {.pain = HeadHitEnt_Pain, .die = HeadHitEnt_Die},
    /* EH_TURRET_INIT */
    {.think = turret_think_init, .use = turret_use, .entinfo = misc_EntInfo, .controller = turret_controller},
    /* EH_TURRET */
    {.think = turret_think, .use = turret_use, .entinfo = misc_EntInfo, .controller = turret_controller},
    /* EH_DROPPED_ITEM */ {.think = DroppedItemClearOwner, .touch = Touch_Item_Auto, .entinfo = EntInfo_Item},
    /* EH_ITEM_SPAWNING */ {.think = FinishSpawningItem, .touch = Touch_Item_Auto, .entinfo = EntInfo_Item},
    /* EH_ITEM */ {.touch = Touch_Item_Auto, .entinfo = EntInfo_Item},
    /* EH_TRIGGER_USE */ {.use = use_trigger_use},
    /* EH_PRIMARY_LIGHT */ {.reached = Reached_ScriptMover},
    /* EH_MANTLE_BLOCKAGE */ {.think = G_FreeEntity},
};

// ---- level start --------------------------------------------------------------------------------------

void G_InitDvars()
{
    G_RegisterDvars();
    // Every bullet reads the pointer-aim variables, which the client game registers when it starts; a
    // level can fire before the client game is up (or without one), so the game makes sure they exist.
    // A registration after this one finds them and keeps their values.
    Wii_RegisterAimDvars();
    // G_InitGame skips this function on a restart, so the saved variables keep their values then
    // and are reset only for a fresh start.
    Dvar_ResetDvars(DVAR_SAVED, DVAR_SOURCE_INTERNAL);
    if (!Dvar_GetBool("sv_cheats"))
        Dvar_SetCheatState();
    // Comes after both resets, so that neither can undo the values it sets.
    SV_SetValuesFromSkill();
}

// Works in two passes over one handle list. GScr_LoadScripts fills it and leaves the number stored
// in count; that number becomes the limit, count returns to zero and GScr_SetScripts counts up
// again as it takes the handles. If 40 were loaded, taking 39 is an error, because the two passes
// must agree on the same functions in the same order.
void GScr_LoadScriptsAndAnims(scriptInstance_t inst)
{
    int handles[SCRIPT_FUNCTION_LIST_SIZE];
    ScriptFunctions list{SCRIPT_FUNCTION_LIST_SIZE, 0, handles};
    const char* mapname = Dvar_GetString("mapname");
    GScr_LoadScripts(mapname, &list);
    list.maxSize = list.count;
    list.count = 0;
    GScr_SetScripts(&list);
    if (list.maxSize != list.count)
        Com_Error(ERR_DROP, "Script function count mismatch");
    BG_LoadAnim(mapname);
    if (!G_ExitAfterConnectPaths())
        G_LoadAnimTreeInstances();
}

// The script system must be up before the structs, paths and actors that follow it. The loading
// mark stays on until Scr_LoadLevel has returned, and client messages go out only when both that
// mark and level.initializing are off.
void G_LoadLevel()
{
    level.initializing = 1;
    Scr_InitSystem(SV_SCRIPTS, 1);
    Scr_SetLoading(1, SV_SCRIPTS);
    Scr_AllocGameVariable(SV_SCRIPTS);
    G_LoadStructs();
    Path_InitPaths();
    Actor_FinishSpawningAll();
    Path_AutoDisconnectPaths();
    Scr_LoadLevel();
    Scr_SetLoading(0, SV_SCRIPTS);
    level.initializing = 0;
    G_SendClientMessages();
}

// Zero is a real entity number, the player's, so zeroing alone would make the tag caches look
// filled for entity 0. For the same reason currentEntityThink needs -1: 0 would mean that the
// first entity's turn is running. The reset also clears the array pointers, so G_InitGameRecords
// has to follow before records are used through level.
void G_ResetLevel()
{
    level = {};
    level.cachedTagMat.entnum = ENTITYNUM_NONE;
    level.cachedEntTargetTagMat.entnum = ENTITYNUM_NONE;
    level.currentEntityThink = -1;
    level.initializing = 1;
    level.scriptPrintChannel = CON_CHANNEL_SCRIPT;
}

void G_InitGameRecords()
{
    std::memset(static_cast<void*>(g_entities), 0, sizeof(g_entities));
    level.gentities = g_entities;
    // Must come after the memset, which would wipe the flag.
    g_entities[ENTITYNUM_NONE].flags |= FL_OBSTACLE;
    level.maxclients = MAX_GAME_CLIENTS;
    std::memset(static_cast<void*>(g_clients), 0, sizeof(g_clients));
    level.clients = g_clients;
    level.sentients = g_sentients;
    level.actors = g_actors;
    // Both calls need the level pointers set just above.
    G_InitSentients();
    G_InitActors();
    // Entity i and client i are paired by index, and the frame's loops over maxclients rely on
    // this when they use one i for both arrays.
    for (int i = 0; i < level.maxclients; ++i)
    {
        g_entities[i].client = &level.clients[i];
        level.clients[i].ps.clientNum = i;
    }
    // The count is one past the last slot in use, so it starts at 1 to cover the player's entity
    // 0. Two null ends make an empty free list.
    level.num_entities = 1;
    level.firstFreeEnt = nullptr;
    level.lastFreeEnt = nullptr;
    G_LocateGameData();
}

// A nonzero restart keeps the registered variables, the necessary configstrings and the parsed
// vehicle info. save is an output: G_PreLoadGame fills it or it is set to null here, and the later
// steps test *save, not savegame.
void G_InitGame(int randomSeed, int restart, int checksum, int loadScripts, int savegame, SaveGame** save)
{
    COM_TRACE_CALL();
    Sys_SuspendThread(SERVER_THREAD_CONTEXT);
    G_ClearTimedRadiusDamage();
    Swap_Init();
    EntHandle::Init();
    SentientHandle::Init();

    G_ResetLevel();
    G_ClearNextMapName();

    if (!restart)
    {
        G_InitDvars();
        G_ClearAllConfigstrings();
    }
    else
        G_RestartNecessaryConfigstrings();

    Dvar_SetBool(g_reloading, false);
    Path_Init(restart);

    // Starts as the opposite of loadScripts, but G_PreLoadGame receives its address and can change
    // the choice, so it is tested only after that call.
    int useLoadedSourceFiles = loadScripts == 0;
    SaveMemory_CleanupSaveMemory();
    if (savegame)
        G_PreLoadGame(checksum, &useLoadedSourceFiles, save);
    else
    {
        SaveMemory_ShutdownSaveSystem();
        SaveMemory_InitializeSaveSystem();
        *save = nullptr;
    }

    GScr_LoadConsts();
    G_SetupWeaponDef();

    // These hooks are filled before bgs is pointed at level_bgs, so shared code that calls through
    // bgs finds the server's versions from its first call.
    level_bgs.GetXModel = SV_XModelGet;
    level_bgs.CreateDObj = G_CreateDObj;
    level_bgs.GetDObj = G_GetDObj;
    level_bgs.SafeDObjFree = G_SafeDObjFree;
    level_bgs.AllocXAnim = Hunk_AllocXAnimServer;
    level_bgs.anim_user = 1;

    CM_LinkWorld();
    // Seeded before the entities spawn, so random choices made while spawning follow from the
    // caller's seed.
    G_srand((unsigned int)randomSeed);
    level.soundAliasFirst = SOUND_ALIAS_TRANSIENT_FIRST;
    level.soundAliasLast = SOUND_ALIAS_TRANSIENT_FIRST;
    // Outlasts this function: it selects G_InitLoadGame below, and G_ClearLowHunk reads it at the
    // level's end.
    level.loading = *save ? LOADING_SAVEGAME : LOADING_LEVEL;

    if (*save)
    {
        SaveMemory_MoveToSegment(*save, 1, true);
        // The mark makes a failed first attempt undoable. The save is wound back to segment 1, the
        // hunk memory taken since the mark is released, the weapon definitions are dropped and set
        // up again, and the load gets one more try. A second failure drops the level.
        const int mark = Hunk_SetMarkLow();
        if (!G_LoadWeapons(*save))
        {
            SaveMemory_MoveToSegment(*save, 1, true);
            Hunk_ClearToMarkLow(mark);
            Com_FreeWeaponInfoMemory(1);
            G_SetupWeaponDef();
            if (!G_LoadWeapons(*save))
                Com_Error(ERR_DROP, "Failed to load weapons.\n");
        }
        G_LoadItems(*save);
    }

    if (!useLoadedSourceFiles)
    {
        // Newly loaded scripts start from empty data. The backup record lives on the low hunk, so
        // it is gone after G_ClearLowHunk and has to be allocated anew with the scripts.
        g_scr_data = {};
        g_scr_data.actorBackup = static_cast<actorBackup_s*>(Hunk_AllocLowInternal(sizeof(actorBackup_s)));
    }
    // Scripts kept from an earlier level come with its backup record; a first level always loads them.
    if (g_scr_data.actorBackup)
        std::memset(static_cast<void*>(g_scr_data.actorBackup), 0, sizeof(actorBackup_s));

    Mantle_CreateAnims(Hunk_AllocXAnimServer);
    VehAnim_Init();
    if (restart)
        G_RestartScrVehicleInfo();
    else
        G_ParseScrVehicleInfo();

    level.actorCorpseCount = ai_corpseCount->current.integer;
    // Set before the block below, which writes the animation script data through this pointer.
    bgs = &level_bgs;
    GScr_InstallFieldHandlers();
    if (!useLoadedSourceFiles)
    {
        // Emptying the data also removes its callbacks, so they are put back before the scripts
        // and animations load.
        bgs->animScriptData = {};
        bgs->animScriptData.soundAlias = Com_FindSoundAlias;
        bgs->animScriptData.playSoundAlias = G_AnimScriptSound;
        GScr_LoadScriptsAndAnims(SV_SCRIPTS);
    }

    if (*save)
    {
        const SaveHeader* header = SaveMemory_GetHeader(*save);
        // The checksum exists only once scripts are loaded or kept, so the check cannot come
        // earlier. It comes before any entity is spawned, and all three values must match, as
        // saved script state fits only the scripts it was saved with.
        int scriptChecksum[3];
        Scr_GetChecksum(scriptChecksum, SV_SCRIPTS);
        if (std::memcmp(scriptChecksum, header->scrCheckSum, sizeof(scriptChecksum)) != 0)
        {
            // Cleared by hand because ERR_DROP does not return here, so the reset at the end of
            // the function would be missed.
            bgs = nullptr;
            Com_Error(ERR_DROP, "Save game saved with different script files");
        }
    }

    G_InitGameRecords();

    G_ParseHitLocDmgTable();
    BG_LoadPenetrationDepthTable();
    G_InitVehiclePaths();
    G_InitScrVehicles();
    G_InitTurrets();
    DynEntSv_InitEntities();
    Path_PreSpawnInitPaths();
    if (!restart)
        G_DropPathnodesToFloor();
    // The vehicle, turret and path tables are set up before this, so entities can use them as they
    // spawn. Spawners are dropped and vehicles set up afterwards, once the entities exist.
    G_SpawnEntitiesFromString();
    G_DropActorSpawnersToFloor();
    G_SetupVehiclePaths();
    G_SetupScrVehicles();

    // Makes the bookkeeping phase of G_RunFrame call SaveRegisteredItems.
    level.bRegisterItems = 1;
    level.bDrawCompassFriendlies = 1;
    level.fFogOpaqueDist = LARGEST_FINITE_FLOAT;
    level.fFogOpaqueDistSqrd = LARGEST_FINITE_FLOAT;

    G_InitObjectives();
    G_InitTargets();
    Missile_InitAttractors();
    Scr_FreeEntityList(SV_SCRIPTS);
    Com_Printf(CON_CHANNEL_SERVER, "-----------------------------------\n");
    G_LoadLevel();
    // Saved state is laid over a level that has already been spawned and started in the usual way,
    // so this must follow G_LoadLevel.
    if (level.loading == LOADING_SAVEGAME)
        G_InitLoadGame(*save);
    level.initializing = 0;
    bgs = nullptr;
    Sys_ResumeThread(SERVER_THREAD_CONTEXT);
}

// ---- the game frame -----------------------------------------------------------------------------------

void G_RunThink(gentity_s* ent)
{
    // Zero or less means no think is scheduled. At level time 5000 a nextthink of 4990 runs now,
    // late, while 5050 waits.
    const int thinktime = ent->nextthink;
    if (thinktime <= 0 || thinktime > level.time)
        return;
    // Cleared before the call, so the callback can schedule its next think; clearing afterwards
    // would wipe that out.
    ent->nextthink = 0;
    void (*think)(gentity_s*) = entityHandlers[ent->handler].think;
    if (!think)
        Com_Error(ERR_DROP, "\x15NULL ent think");
    think(ent);
}

void G_RunFrameForEntity(gentity_s* ent)
{
    if (ent->processedFrame == level.framenum)
        return;
    // Marked before the parent runs, so a chain of attachments leading back here would stop
    // instead of recursing forever. If entity 12 hangs on entity 40, the loop reaches 12, runs 40
    // first, then 12, and skips 40 when its own turn comes.
    ent->processedFrame = level.framenum;
    if (ent->tagInfo)
        G_RunFrameForEntity(ent->tagInfo->parent);

    // A negative fadeTime counts up to zero and the sound ends there: -120 with 50 ms frames goes
    // to -70, then -20, then past zero, where alias and time are cleared. A fadeTime of zero or
    // more leaves the sound looping.
    if (ent->s.loopSound.soundAlias && ent->s.loopSound.fadeTime < 0)
    {
        ent->s.loopSound.fadeTime =
            (int16_t)(ent->s.loopSound.fadeTime + (int16_t)(level.time - level.previousTime));
        if (ent->s.loopSound.fadeTime >= 0)
        {
            ent->s.loopSound.soundAlias = 0;
            ent->s.loopSound.fadeTime = 0;
        }
    }
    // A negative duration means the length is unknown. A sound of 1200 ms begun at 3000 notifies
    // in the first frame at or after 4200; with no length it would be 8000. The string is cleared
    // after the notify that needs it, which also keeps the notify from repeating.
    if (ent->snd_wait.notifyString)
    {
        const int duration = ent->snd_wait.duration < 0 ? SOUND_WAIT_DEFAULT_MSEC : ent->snd_wait.duration;
        if (level.time - (ent->snd_wait.basetime + duration) >= 0)
        {
            Scr_Notify(ent, ent->snd_wait.notifyString, 0);
            Scr_SetString(&ent->snd_wait.notifyString, 0, SV_SCRIPTS);
        }
    }
    G_RunFrameForEntityInternal(ent);
}

// The order of the phases matters: the time is set before anything reads it, and scripts get
// trigger notifies and notetracks before the entities think.
void G_RunFrame(int levelTime)
{
    COM_TRACE_CALL();
    // The entities' anim trees change in every phase; the client reads them only at the yields between.
    SysServerBusy busy;
    // 1: time, and the early work of every entity.
    level.framenum++;
    // Saved before level.time is overwritten. Going from 10000 to 10050 gives a frametime of 50,
    // which level_bgs receives too so that shared code sees the same clock.
    level.previousTime = level.time;
    level.time = levelTime;
    level.frametime = level.time - level.previousTime;
    level.visibilityChecksThisFrame = 0;
    level_bgs.time = levelTime;
    level_bgs.latestSnapshotTime = level.time;
    level_bgs.frametime = level.frametime;
    bgs = &level_bgs;
    G_UpdateEyeInfos();
    // Runs over the whole array and not just num_entities, so a used slot beyond the count is
    // reached too.
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        gentity_s* ent = &g_entities[i];
        if (!ent->r.inuse)
            continue;
        if (ent->client && !ent->client->noclip)
            G_DoTouchTriggers(ent);
        G_UpdateWeapons(ent);
        G_UpdateTimedDamage(ent);
    }
    SV_Flame_Age_All_Objects(G_GetTime());
    Sys_YieldThread();

    // 2: animation time.
    const float frameSeconds = (float)level.frametime * 0.001f;
    // Each entity in use is given the frame's length in seconds, 0.05 for 50 ms, before phase 4
    // updates any animation.
    for (int i = 0; i < level.num_entities; ++i)
        if (g_entities[i].r.inuse)
            SV_DObjInitServerTime(&g_entities[i], frameSeconds);
    Sys_YieldThread();

    // 3: the trigger notifies of the frame, delivered until none is held back.
    std::memcpy(level.currentTriggerList, level.pendingTriggerList,
                sizeof(trigger_info_t) * (size_t)level.pendingTriggerListSize);
    // The pending list is copied and emptied before scripts run, so triggers they add gather for
    // the next delivery and do not disturb this one.
    level.currentTriggerListSize = level.pendingTriggerListSize;
    level.pendingTriggerListSize = 0;
    bool heldBack;
    do
    {
        heldBack = NotifyTriggers();
        Scr_RunCurrentThreads(SV_SCRIPTS);
    } while (heldBack);
    Sys_YieldThread();

    // 4: the player's notifies, then the animation updates.
    for (int i = 0; i < level.maxclients; ++i)
        if (g_entities[i].r.inuse)
            G_ClientDoPerFrameNotifies(&g_entities[i]);
    level.currentIndex = 1;
    level.checkAnimChange = false;
    Path_RunBadPlaces();
    G_UpdateAnimations(false);
    // Ends only when a flagged pass wakes no threads. The mark is cleared before the pass because
    // the pass itself sets it.
    while (level.checkAnimChange)
    {
        level.checkAnimChange = false;
        G_UpdateAnimations(true);
    }
    Sys_YieldThread();
    Sys_YieldThread();

    // 5: think; an entity spawned above the current one during the phase runs in it too.
    Scr_IncTime(SV_SCRIPTS);
    // Skeletons cached earlier in the frame may predate the animation updates, so they are dropped
    // before the thinks use them.
    SV_ResetSkeletonCache();
    // While slot 50 runs, a new entity in slot 70 still gets its turn in this frame, but one
    // placed in slot 30 waits for the next.
    for (level.currentEntityThink = 0; level.currentEntityThink < level.num_entities;
         ++level.currentEntityThink)
    {
        gentity_s* ent = &g_entities[level.currentEntityThink];
        if (ent->r.inuse)
            G_RunFrameForEntity(ent);
    }
    level.currentEntityThink = -1;
    Sys_YieldThread();

    // 6, 7: what the player's client is shown.
    G_UpdateObjectiveToClients();
    Sys_YieldThread();
    for (int i = 0; i < level.maxclients; ++i)
        if (g_entities[i].r.inuse)
            HudElem_UpdateClient(&level.clients[i], i, 3);
    Sys_YieldThread();

    // 8: the player's frame end.
    for (int i = 0; i < level.maxclients; ++i)
        if (g_entities[i].r.inuse)
            ClientEndFrame(&g_entities[i]);
    Sys_YieldThread();

    // 9: bookkeeping.
    if (g_listEntity->current.enabled)
        G_ListEntities();
    if (level.registerWeapons)
        SaveRegisteredWeapons();
    if (level.bRegisterItems)
        SaveRegisteredItems();
    G_CheckReloadStatus();
    Sys_YieldThread();

    // 10, 11.
    G_UpdateActorCorpses();
    Sys_YieldThread();
    cCurveManager::ServerUpdate((float)(level.time - level.previousTime) * 0.001f);
    Path_Update();
    G_DrawGrenadeHints();
    // Only the pointer goes; level_bgs keeps its contents. Code that reads bgs must therefore run
    // inside a frame or a level start.
    bgs = nullptr;
    Sys_YieldThread();
}

int G_GetTime()
{
    return level.time;
}

// ---- level end ----------------------------------------------------------------------------------------

void G_FreeEntities()
{
    for (int i = 0; i < level.num_entities; ++i)
        if (g_entities[i].r.inuse)
            G_FreeEntity(&g_entities[i]);
    // The world's slot can lie beyond num_entities, so it is freed separately; the inuse test
    // prevents a second free if the loop has reached it.
    if (g_entities[ENTITYNUM_WORLD].r.inuse)
        G_FreeEntity(&g_entities[ENTITYNUM_WORLD]);
    G_FreeAllEntityRefs();
    // Reset only now, since the loop above is bounded by the count.
    level.num_entities = 0;
    level.firstFreeEnt = nullptr;
    level.lastFreeEnt = nullptr;
    if (g_scr_data.actorBackupXAnimTree)
        XAnimClearTree(g_scr_data.actorBackupXAnimTree);
}

// Whatever has memory on the low hunk is shut down before the hunk is cleared to its start. While
// level.loading still says savegame the tree instances are not freed, so the leak check is turned
// off.
void G_ClearLowHunk()
{
    if (level.loading == LOADING_SAVEGAME)
        XAnimDisableLeakCheck();
    else
        G_FreeAnimTreeInstances();
    Mantle_ShutdownAnims();
    GScr_FreeScripts();
    Scr_FreeScripts(SV_SCRIPTS, 1);
    Com_FreeWeaponInfoMemory(1);
    Hunk_ClearToMarkLow(0);
}

// With clearScripts zero the scripts and the low hunk survive, which lets the next G_InitGame keep
// them when its loadScripts is zero.
void G_ShutdownGame(int clearScripts)
{
    COM_TRACE_CALL();
    G_ResetPlayerMoveProximity();
    Com_DPrintf(CON_CHANNEL_SERVER, "ShutdownGame:\n");
    Com_DPrintf(CON_CHANNEL_SERVER, "------------------------------------------------------------\n");
    const bool loadFailed = G_LoadErrorCleanup() != 0;
    if (!loadFailed)
    {
        G_FreeEntities();
        HudElem_DestroyAll();
        Path_Shutdown();
        G_FreeScrVehicles();
    }
    else
    {
        Com_Printf(CON_CHANNEL_SERVER, "G_ShutdownGame: save game failed to load\n");
        // The half-loaded entities are not freed one by one, so neither are their destructibles: left
        // taken, the next level's would take other slots than its saves name.
        Destructible* table = Destructible_ServerTable();
        for (int slot = 0; table && slot < DESTRUCTIBLE_TABLE_SIZE; ++slot)
            if (table[slot].entNum != DESTRUCTIBLE_FREE_ENTNUM)
                Destructible_FreeDestructible(&table[slot]);
        Destructible_ServerCount() = 0;
    }
    G_FreeVehiclePaths();
    Actor_ClearThreatBiasGroups();
    // The caches hold script strings that must be released while the script system is still up;
    // the next G_ResetLevel only zeroes the fields.
    Scr_SetString(&level.cachedTagMat.name, 0, SV_SCRIPTS);
    Scr_SetString(&level.cachedEntTargetTagMat.name, 0, SV_SCRIPTS);
    if (Scr_IsSystemActive(1, SV_SCRIPTS) && !level.savepersist)
        SV_FreeClientScriptPers();
    // The last argument is false only when clearScripts and savepersist are both nonzero; the
    // other three combinations give true.
    Scr_ShutdownSystem(SV_SCRIPTS, 1, !clearScripts || !level.savepersist);
    if (clearScripts)
        G_ClearLowHunk();
    // After a failed load the entities were not freed, so handles to them may remain and the
    // shutdown is skipped.
    if (!loadFailed)
        EntHandle::Shutdown();
}

int G_DemoPlaying()
{
    return 0;
}

// The constant zero means GScr_LoadScriptsAndAnims loads the animation tree instances on each
// call.
int G_ExitAfterConnectPaths()
{
    return 0;
}

int G_ExitAfterToolComplete()
{
    return 0;
}

int ConnectingPaths()
{
    return 0;
}

// Does nothing, yet G_RunFrame calls it as a phase with its own yield.
void G_UpdateObjectiveToClients() {}
