// Random argument stacks into the server scripts' builtins: the common functions and methods and those
// of the actors, sentients, the player, script movers and HUD elements. Each input is a run of calls, each
// naming a row of one of the tables (bound by name as the compiler binds it), the object of a method and
// the arguments (ints, floats, strings, localized strings, vectors, undefined, entities and HUD elements
// and path nodes of the level, structs, arrays, animations of the level's trees, and the names the builtins
// look for) that a level script pushes before the call; the calls run as one thread of the level, appended to
// its program, either as its main's threads run before the level's first wait (byte 0's low bit) or
// later in play, and the level then plays on for a few server frames. Every run starts the sample
// disc's level as the server starts it: its zones loaded afresh, its clip map and world, the game's
// level start with its scripts, entities and actors, and the player connected and spawned by the level's
// own callbacks; the game's shutdown ends it. Script errors are reported and the thread goes on, as in a
// developer build; a drop error ends the run.
#include "ai/ai_actor.h"
#include "ai/ai_path.h"
#include "ai/ai_scr_fields.h"
#include "ai/ai_sentient.h"
#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim.h"
#include "bgame/bgame.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/com_config.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_script_args.h"
#include "game/g_client.h"
#include "game/g_dvars.h"
#include "game/g_hudelem.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_player_methods.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_mover.h"
#include "game/g_server.h"
#include "game_script/game_script.h"
#include "render/r_image.h"
#include "render/r_material.h"
#include "script/scr_animtree.h"
#include "script/scr_compiler.h"
#include "script/scr_vm.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_local.h"
#include "support/scr_assembler.h"
#include "support/server_support.h"
#include "support/sound_defaults.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int MAX_CALLS = 12;
constexpr int MAX_ARGS = 9;
constexpr int MAX_STRING = 32;
constexpr int FRAMES_AFTER = 4;
constexpr int SERVER_FRAME_MSEC = 50;
constexpr char MAP_NAME[] = "sample_level";
constexpr char BSP_NAME[] = "maps/sample_level.d3dbsp";

// The disc's zones a level of it runs with, in load order, and its entity text.
constexpr const char* ZONE_NAMES[] = {"code_post_gfx", "common", MAP_NAME};
std::vector<uint8_t> g_zones[std::size(ZONE_NAMES)];
std::vector<uint8_t> g_mapEnts;

std::vector<uint8_t> ReadDisc(const std::string& name)
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/" + name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        __builtin_trap();
    return bytes;
}

// The builtins a call may name: the common tables, then the class tables in the order the compiler
// searches them.
struct Table
{
    int (*count)();
    const char* (*name)(int);
};
constexpr Table FUNCTION_TABLES[] = {{BuiltIn_GetFunctionCount, BuiltIn_GetFunctionName},
                                     {Sentient_GetFunctionCount, Sentient_GetFunctionName}};
constexpr Table METHOD_TABLES[] = {
    {BuiltIn_GetMethodCount, BuiltIn_GetMethodName},     {Actor_GetMethodCount, Actor_GetMethodName},
    {Sentient_GetMethodCount, Sentient_GetMethodName},   {Player_GetMethodCount, Player_GetMethodName},
    {ScriptEnt_GetMethodCount, ScriptEnt_GetMethodName}, {HudElem_GetMethodCount, HudElem_GetMethodName}};

template <size_t N> const char* NameOfRow(const Table (&tables)[N], int row)
{
    for (const Table& t : tables)
    {
        if (row < t.count())
            return t.name(row);
        row -= t.count();
    }
    return nullptr;
}

template <size_t N> int RowCount(const Table (&tables)[N])
{
    int n = 0;
    for (const Table& t : tables)
        n += t.count();
    return n;
}

// ---- what the pushes of a call find in the level ---------------------------------------------------------

// The entity of the level (in use now) that the int names, or undefined when none is.
void PushEntity()
{
    int inUse = 0;
    for (int i = 0; i < level.num_entities; ++i)
        inUse += g_entities[i].r.inuse;
    if (!inUse)
    {
        Scr_AddUndefined(SV);
        return;
    }
    int pick = int(uint32_t(Scr_GetInt(0, SV)) % uint32_t(inUse));
    for (int i = 0; i < level.num_entities; ++i)
    {
        if (g_entities[i].r.inuse && !pick--)
        {
            Scr_AddEntity(&g_entities[i], SV);
            return;
        }
    }
}

// The HUD element in use that the int names, or undefined when none is.
void PushHudElem()
{
    int inUse = 0;
    for (const game_hudelem_s& hud : g_hudelems)
        inUse += hud.elem.type != HE_TYPE_FREE;
    if (!inUse)
    {
        Scr_AddUndefined(SV);
        return;
    }
    int pick = int(uint32_t(Scr_GetInt(0, SV)) % uint32_t(inUse));
    for (game_hudelem_s& hud : g_hudelems)
    {
        if (hud.elem.type != HE_TYPE_FREE && !pick--)
        {
            Scr_AddHudElem(&hud);
            return;
        }
    }
}

// An animation of a tree the level's scripts use, as their names give it: the int picks one of every
// tree's named entries.
void PushAnim()
{
    const scrAnimPub_t& pub = gScrAnimPub[SV];
    uint32_t named = 0;
    for (unsigned int t = 1; t <= pub.xanim_num[1] && t < SCR_ANIMTREE_ROW_SIZE; ++t)
        if (const XAnim_s* anims = pub.xanim_lookup[1][t].anims)
            for (unsigned int j = 1; j < anims->size; ++j)
                named += anims->entries[j].bCreated;
    if (!named)
    {
        Scr_AddUndefined(SV);
        return;
    }
    uint32_t pick = uint32_t(Scr_GetInt(0, SV)) % named;
    for (unsigned int t = 1; t <= pub.xanim_num[1] && t < SCR_ANIMTREE_ROW_SIZE; ++t)
        if (const XAnim_s* anims = pub.xanim_lookup[1][t].anims)
            for (unsigned int j = 1; j < anims->size; ++j)
                if (anims->entries[j].bCreated && !pick--)
                {
                    Scr_AddAnim({uint16_t(j), uint16_t(t)}, SV);
                    return;
                }
}

// A node of the level's path graph, as getallnodes gives them.
void PushPathNode()
{
    const int count = Path_NodeCount();
    if (count)
        Scr_AddPathnode(Path_ConvertIndexToNode(int(uint32_t(Scr_GetInt(0, SV)) % uint32_t(count))), SV);
    else
        Scr_AddUndefined(SV);
}

void PushStruct()
{
    Scr_AddStruct(SV);
}

// An array of the arguments given: the first is its length (at most the rest), each of the rest an
// element; an odd first makes the keys strings.
void PushArray()
{
    const unsigned int given = Scr_GetNumParam(SV);
    const int first = Scr_GetInt(0, SV);
    const unsigned int count = given > 1 ? uint32_t(first) % given : 0;
    static const char* const keys[] = {"origin", "angles", "name", "a", "0"};
    Scr_MakeArray(SV);
    for (unsigned int i = 1; i <= count; ++i)
    {
        switch (Scr_GetType(i, SV))
        {
        case VAR_INT:
            Scr_AddInt(Scr_GetInt(i, SV), SV);
            break;
        case VAR_FLOAT:
            Scr_AddFloat(Scr_GetFloat(i, SV), SV);
            break;
        case VAR_STRING:
            Scr_AddString(Scr_GetString(i, SV), SV);
            break;
        case VAR_VECTOR:
        {
            float v[3];
            Scr_GetVector(i, v, SV);
            Scr_AddVector(v, SV);
            break;
        }
        case VAR_OBJECT:
            if (Scr_GetPointerType(i, SV) == VAR_ENTITY)
            {
                const scr_entref_t ref = Scr_GetEntityRef(i, SV);
                if (ref.classnum == CLASS_NUM_ENTITY)
                    Scr_AddEntity(&g_entities[ref.entnum], SV);
                else if (ref.classnum == CLASS_NUM_HUDELEM)
                    Scr_AddHudElem(&g_hudelems[ref.entnum]);
                else
                    Scr_AddUndefined(SV);
            }
            else
                Scr_AddStruct(SV);
            break;
        default:
            Scr_AddUndefined(SV);
            break;
        }
        if (first & 1)
        {
            // The key is held only while the array takes it.
            const unsigned int key = SL_GetString(keys[i % std::size(keys)], 0, SV);
            Scr_AddArrayStringIndexed(key, SV);
            SL_RemoveRefToString(SV, key);
        }
        else
            Scr_AddArray(SV);
    }
}

// The names the builtins look for: the level's target names, classes, keys, tags, models, weapons,
// effects, rumbles, shaders, sounds, teams, notifies, dvars and animation trees.
constexpr const char* NAMES[] = {"door",
                                 "lift",
                                 "door_pivot",
                                 "lift_top",
                                 "lift_crate",
                                 "loose_crate",
                                 "chain_door",
                                 "chain_lift",
                                 "targetname",
                                 "classname",
                                 "script_noteworthy",
                                 "target",
                                 "script_model",
                                 "script_brushmodel",
                                 "script_origin",
                                 "actor_sample_soldier",
                                 "info_player_deathmatch",
                                 "trigger_multiple",
                                 "player",
                                 "tag_origin",
                                 "tag_eye",
                                 "tag_flash",
                                 "tag_inhand",
                                 "tag_weapon_right",
                                 "j_head",
                                 "j_helmet",
                                 "j_spine4",
                                 "sample_level_soldier",
                                 "sample_level_crate",
                                 "com_crate",
                                 "defaultweapon",
                                 "none",
                                 "sample_smoke",
                                 "explosions/default_explosion",
                                 "sample_explosion_wii",
                                 "sample_shot_wii",
                                 "objective",
                                 "white",
                                 "ui/click",
                                 "null",
                                 "axis",
                                 "allies",
                                 "neutral",
                                 "team3",
                                 "begin",
                                 "death",
                                 "damage",
                                 "trigger",
                                 "movedone",
                                 "g_gravity",
                                 "sv_cheats",
                                 "generic_human",
                                 "ai_stand_idle",
                                 "pain",
                                 "stand",
                                 "crouch",
                                 "prone",
                                 "MOD_PISTOL_BULLET",
                                 "MOD_EXPLOSIVE",
                                 "head",
                                 "torso_upper",
                                 "",
                                 " ",
                                 "*1",
                                 "*2"};

// Localized strings: the level's own and the common zone's, and one no zone has.
constexpr const char* LOCALIZED[] = {
    "SAMPLE_LEVEL_DOOR_TIMER", "MENU_SAMPLE_DISC", "PLATFORM_RELOAD", "KEY_UNBOUND", "NO_SUCH_STRING", ""};

void PushIString()
{
    Scr_AddIString(LOCALIZED[uint32_t(Scr_GetInt(0, SV)) % std::size(LOCALIZED)], SV);
}

void PushArgument(ScrAssembler& a, ScriptArgInput& in, std::string* strings, int& stringCount, int depth);

// An object for a method: an entity or HUD element of the level, a struct, or undefined.
void PushObject(ScrAssembler& a, ScriptArgInput& in)
{
    const uint8_t kind = in.Byte();
    switch (kind % 4)
    {
    case 0:
    case 1:
        a.Int(in.Byte()).Builtin(PushEntity, 1);
        return;
    case 2:
        a.Int(in.Byte()).Builtin(PushHudElem, 1);
        return;
    default:
        if (kind & 4)
            a.Builtin(PushStruct, 0);
        else
            a.Op(OP_GetUndefined);
        return;
    }
}

void PushArgument(ScrAssembler& a, ScriptArgInput& in, std::string* strings, int& stringCount, int depth)
{
    const int kind = in.Byte() % 15;
    if (PushPlainScriptArgument(a, in, kind, strings[stringCount], MAX_STRING))
    {
        // Only a string keeps its text.
        stringCount += kind == 2;
        return;
    }
    switch (kind)
    {
    case 5:
        a.Int(in.Byte()).Builtin(PushEntity, 1);
        return;
    case 6:
        a.Int(in.Byte()).Builtin(PushHudElem, 1);
        return;
    case 7:
        a.String(NAMES[in.Byte() % std::size(NAMES)]);
        return;
    case 8:
        a.Int(in.Byte()).Builtin(PushAnim, 1);
        return;
    case 9:
        a.Int(in.Byte()).Builtin(PushIString, 1);
        return;
    case 10:
        a.Builtin(PushStruct, 0);
        return;
    case 11:
        if (depth < 2)
        {
            // Its elements, then its length; the array is made of them.
            const int count = in.Byte() % 4;
            for (int i = 0; i < count; ++i)
                PushArgument(a, in, strings, stringCount, depth + 1);
            a.Int(in.Byte()).Builtin(PushArray, count + 1);
            return;
        }
        a.Int(0);
        return;
    case 12:
        a.Op(OP_GetFloat).F32(static_cast<float>(static_cast<int8_t>(in.Byte())) * 0.25f);
        return;
    case 13:
        a.Int(in.Byte()).Builtin(PushPathNode, 1);
        return;
    default:
        a.Int(static_cast<int8_t>(in.Byte()));
        return;
    }
}

// ---- the level --------------------------------------------------------------------------------------

void RegisterDvars()
{
    Com_InitDvars();
    SV_RegisterDvars();
    G_RegisterDvars();
    BG_RegisterDvars();
}

void SetUpOnce()
{
    static bool done;
    if (done)
        return;
    Fuzz_StartEngineOnce();
    // Nothing reads the prints of a run.
    com_printsDroppedForTest = true;
    Com_InitHunkMemory();
    Cmd_Init();
    Dvar_Init();
    for (size_t i = 0; i < std::size(ZONE_NAMES); ++i)
        g_zones[i] = ReadDisc(std::string(ZONE_NAMES[i]) + ".ff");
    g_mapEnts = ReadDisc(std::string(MAP_NAME) + "/" + MAP_NAME + ".mapEnts");
    done = true;
}

// The level as the server's map spawn leaves it: a fresh registry and string table, the disc's zones,
// the clip map and world, the server's records, and the game started with its scripts and entities.
// False when a step refused (nothing of the level then runs).
bool StartLevel()
{
    Fuzz_ResetRegistry(RegisterDvars);
    // Command text a run queued (a level change, say) goes with the run, as the main loop would take it.
    Cbuf_Init();
    // What start-up makes over the fresh string table: the animation records and the animated objects'
    // empty part list.
    XAnimInit();
    DObjInit();
    Com_InitDObj();
    // The renderer's records name materials and images of the database the last run loaded.
    Material_ResetForTest();
    Image_ResetForTest();
    DB_ResetDatabaseForTest();
    SoundDefaults_Forget();
    for (size_t i = 0; i < std::size(ZONE_NAMES); ++i)
        if (!DB_LoadZoneBytesForTest(g_zones[i].data(), g_zones[i].size(), ZONE_NAMES[i], 1))
            __builtin_trap(); // the disc's own zones always load
    SV_ClearServer();
    sv.emptyConfigString = uint16_t(SL_GetString("", 0, SV));
    for (uint16_t& id : sv.configstrings)
        id = uint16_t(SL_GetString("", 0, SV));
    SV_AllocateClientMemory();
    SV_Startup();
    Dvar_SetStringByName("mapname", MAP_NAME);
    int checksum = 0;
    CM_LoadMap(BSP_NAME, &checksum);
    // The entity text as the level start reads it from the disc, with its terminating 0.
    cm.mapEnts->entityString = reinterpret_cast<char*>(g_mapEnts.data());
    Com_LoadWorld(BSP_NAME);
    CM_LinkWorld();
    sv.checksum = checksum;
    Scr_InitVariables(SV);
    Scr_Init(SV);
    SaveGame* save = nullptr;
    SV_InitGameProgs(0x5eed, 0, &save);
    // The local player connects; the level's callback spawns him once his client begins.
    client_t* cl = &svs.clients[0];
    I_strncpyz(cl->userinfo, "\\name\\Player", sizeof(cl->userinfo));
    cl->header.netchan.remoteAddress.type = NA_LOOPBACK;
    if (ClientConnect(0, 0))
        return false;
    ClientBegin(0, false);
    return true;
}

void RunServerFrames(int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        svs.time += SERVER_FRAME_MSEC;
        SV_RunFrame();
    }
}

// The server's shutdown, as a level's end or a drop error reaches it, then its map and world let go.
void EndLevel()
{
    SV_Shutdown("EXE_SERVERSHUTDOWN");
    Com_UnloadWorld();
    CM_Shutdown();
}

// The builtin of the row, as a level script's call of its name binds.
BuiltinFunction FunctionOfRow(int row)
{
    const char* name = NameOfRow(FUNCTION_TABLES, row);
    int type = 0;
    return name ? Scr_GetFunction(&name, &type) : nullptr;
}

BuiltinMethod MethodOfRow(int row)
{
    const char* name = NameOfRow(METHOD_TABLES, row);
    int type = 0;
    return name ? Scr_GetMethod(&name, &type) : nullptr;
}

// The calls as one thread appended to the level's program; its handle.
int AssembleCalls(ScrAssembler& a, ScriptArgInput& in)
{
    static std::string strings[MAX_CALLS * MAX_ARGS * 4];
    int stringCount = 0;
    const int functions = RowCount(FUNCTION_TABLES);
    const int methods = RowCount(METHOD_TABLES);
    const ScrAssembler::Label main = a.NewLabel();
    a.Bind(main).Params({});
    for (int call = 0; call < MAX_CALLS && !in.Done(); ++call)
    {
        const int row = int(((in.Byte() << 8) | in.Byte()) % (functions + methods));
        const char* name =
            row < functions ? NameOfRow(FUNCTION_TABLES, row) : NameOfRow(METHOD_TABLES, row - functions);
        // The assertions end the script on purpose; a script that asserts is not the builtins' fault.
        if (!std::strncmp(name, "assert", 6))
            continue;
        const int count = in.Byte() % MAX_ARGS;
        for (int i = 0; i < count && stringCount < int(std::size(strings)) - MAX_ARGS * 4; ++i)
            PushArgument(a, in, strings, stringCount, 0);
        if (row < functions)
        {
            const BuiltinFunction function = FunctionOfRow(row);
            if (!function)
                __builtin_trap(); // every row is bound by its name
            a.Builtin(function, count);
        }
        else
        {
            const BuiltinMethod method = MethodOfRow(row - functions);
            if (!method)
                __builtin_trap();
            PushObject(a, in);
            a.Method(method, count);
        }
        a.Op(OP_DecTop);
    }
    a.InstallAfterProgram();
    return a.Handle(main);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!size)
        return 0;
    SetUpOnce();
    try
    {
        ComErrorSite site;
        if (StartLevel())
        {
            RunServerFrames(2);
            // The calls' builtins go into the table after the program's own.
            scrCompilePub_t& pub = gScrCompilePub[SV];
            for (int i = pub.func_table_size; i < SCR_FUNC_TABLE_SIZE; ++i)
                pub.func_table[i] = {};
            ScriptArgInput in{data + 1, size - 1};
            ScrAssembler a(SV);
            const int handle = AssembleCalls(a, in);
            // Script threads run inside the server's frame or the level's start, both of which work on
            // the game's own player-simulation context.
            bgs = &level_bgs;
            // A thread the level's main starts runs before its first wait, while the level loads.
            const bool whileLoading = data[0] & 1;
            if (whileLoading)
            {
                level.initializing = 1;
                Scr_SetLoading(1, SV);
            }
            Scr_FreeThread(Scr_ExecThread(SV, handle, 0), SV);
            if (whileLoading)
            {
                Scr_SetLoading(0, SV);
                level.initializing = 0;
            }
            bgs = nullptr;
            RunServerFrames(FRAMES_AFTER);
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
        errorCount = 0;
        lastErrorTime = 0;
    }
    try
    {
        ComErrorSite site;
        EndLevel();
    }
    catch (const ComErrorUnwind&)
    {
        __builtin_trap(); // the game's shutdown never fails
    }
    return 0;
}
