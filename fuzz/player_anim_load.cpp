// Reads arbitrary text as the player animation script "mp/playeranim_wii_sp.script" and loads the player
// animations from it as start-up or a level's start does: the first pass collects the animation names
// into its load list, the tree "multiplayer" of the disc's start-up zone is built from them, the records
// are filled from the tree and the script is parsed again to resolve the names. A load that ends without
// an error must leave every command naming a record of the tree.
//
// Input: a byte choosing the load (bit 0 clear: start-up's, without a level or a running server; set: a
// level's start on one of the disc's levels, bits 1 and up choosing it, with the server running), then
// the script. Every run starts from a fresh dvar registry, server string table, database (the zone loaded
// anew) and script variables, and gives back what its tree took of the hunk.
#include "anim/anim.h"
#include "bgame/bg_animation.h"
#include "bgame/bg_weapons_def.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "database/database.h"
#include "database/db_local.h"
#include "database/xasset.h"
#include "fuzz/fuzz_engine.h"
#include "render/r_material.h"
#include "script/scr_animtree.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "support/gfx_defaults.h"
#include "support/server_support.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr const char* kLevels[] = {"sample_level", "sample_yard", "movement"};

bgs_t g_context;

void RegisterDvars()
{
    com_sv_running = Dvar_RegisterBool("sv_running", false, DVAR_ROM, "");
}

// The disc's start-up zone, read once.
const std::vector<uint8_t>& ZoneBytes()
{
    static std::vector<uint8_t> bytes;
    if (bytes.empty())
    {
        std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/code_post_gfx.ff", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes.empty())
            __builtin_trap();
    }
    return bytes;
}

// A fresh dvar registry and server string table, and the disc's start-up zone loaded anew into a fresh
// database, since its assets name strings of that table: the tree file, the tree's animations, the
// animation types and the script, whose text becomes the run's. The zone's graphics defaults stand for
// the ones the engine's start loaded.
void LoadStartupZone(const std::string& script)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        Com_InitHunkMemory();
        Com_InitParse();
        XAnimInit();
        GfxDefaults_Unload();
        started = true;
    }
    Fuzz_ResetRegistry(RegisterDvars);
    DB_ResetDatabaseForTest();
    const std::vector<uint8_t>& zone = ZoneBytes();
    if (!DB_LoadZoneBytesForTest(zone.data(), zone.size(), "code_post_gfx", 0))
        __builtin_trap();
    Material_Init();
    BG_LoadPlayerAnimTypes();
    RawFile* file = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "mp/playeranim_wii_sp.script", false, 0).rawfile;
    if (!file)
        __builtin_trap();
    file->buffer = script.c_str();
    file->len = static_cast<int>(script.size());
}

// The tree's memory comes from the hunk's low end, as a level's does.
void* AllocXAnim(int size)
{
    return Hunk_AllocLowInternal(size);
}

// Every command that plays an animation names a record the tree has.
bool CommandsNameTreeRecords(const animScriptData_t& data)
{
    if (data.numScriptItems < 0 || data.numScriptItems > MAX_ANIMSCRIPT_ITEMS)
        return false;
    for (int i = 0; i < data.numScriptItems; ++i)
    {
        const animScriptItem_t& item = data.scriptItems[i];
        if (item.numCommands < 0 || item.numCommands > MAX_ANIMSCRIPT_ANIMCOMMANDS)
            return false;
        for (int c = 0; c < item.numCommands; ++c)
        {
            const animScriptCommand_t& command = item.commands[c];
            for (int part = 0; part < 2; ++part)
                if (command.bodyPart[part] > 0 &&
                    (command.animIndex[part] < 0 || unsigned(command.animIndex[part]) >= data.numAnimations))
                    return false;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!size)
        return 0;
    const bool level = data[0] & 1;
    const char* levelName = level ? kLevels[(data[0] >> 1) % std::size(kLevels)] : "";
    static std::string text;
    text.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    LoadStartupZone(text);
    Scr_InitVariables(SCRIPTINSTANCE_SERVER);
    Scr_Init(SCRIPTINSTANCE_SERVER);
    // A level's start names its trees in the server's config strings.
    std::unique_ptr<ServerConfigstringsInUse> configstrings;
    if (level)
    {
        configstrings = std::make_unique<ServerConfigstringsInUse>();
        Dvar_SetBool(com_sv_running, true);
    }
    std::memset(static_cast<void*>(&g_context), 0, sizeof(g_context));
    g_context.anim_user = 1;
    g_context.AllocXAnim = AllocXAnim;
    bgs = &g_context;
    const int mark = Hunk_SetMarkLow();
    try
    {
        ComErrorSite site;
        Scr_BeginLoadAnimTrees(SCRIPTINSTANCE_SERVER, 1);
        BG_LoadAnim(levelName);
        if (!CommandsNameTreeRecords(g_context.animScriptData))
            __builtin_trap();
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    bgs = nullptr;
    Hunk_ClearToMarkLow(mark);
    Com_ResetParseSessions();
    return 0;
}
