// A level being spawned: the script instance with its compiler, the game's dvars, the server's config
// strings, a clip map with two brush models, a zone of models, the entity table set up by hand and a map
// entity text for the spawners to read.
#pragma once

#include "ai/ai_badplace.h"
#include "ai/ai_level.h"
#include "tests/collision/cm_fixture.h"
#include "tests/script/scr_compiler_fixture.h"

#include "anim/xmodel.h"
#include "bgame/bg_weapons_def.h"
#include "client/client.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "database/db_fields.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_main.h"
#include "game/g_spawn.h"
#include "game/g_spawn_vars.h"
#include "game_script/scr_data.h"
#include "script/scr_fields.h"
#include "server/server.h"
#include "server/sv_world_data.h"
#include "support/server_support.h"
#include "tools/ff_writer.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SpawnTest : public ScriptCompilerTest
{
  protected:
    static constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

    void SetUp() override
    {
        ScriptCompilerTest::SetUp();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        G_RegisterDvars();
        configstrings_.emplace();
        // The level's end releases its bad places: those a test before left name strings of a table since
        // replaced, and are forgotten, not released.
        Path_InitBadPlaces();

        CMB_Description d = OneBox(-2048, -2048, -16, 2048, 2048, 0);
        CMB_AddDoorAndLift(&d);
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        CM_InitAllThreadData();
        cm.isInUse = 1;
        savedMapEnts_ = cm.mapEnts;
        cm.mapEnts = &mapEnts_;

        // "void" stands in for models missing from every zone.
        placeholder_.name = "void";
        crate_.name = "props/crate";
        // Every zone set carries the default weapon, which stands in for weapon names that are not found.
        std::memset(&defaultWeapon_, 0, sizeof(defaultWeapon_));
        FF_EmptyStrings(&db_type_WeaponDef, &defaultWeapon_);
        defaultWeapon_.szInternalName = "defaultweapon";
        FFZone zone;
        zone.scriptStrings = {""};
        zone.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &animTypes_}},
                       {ASSET_TYPE_XMODEL, {.model = &placeholder_}},
                       {ASSET_TYPE_XMODEL, {.model = &crate_}},
                       {ASSET_TYPE_WEAPON, {.weapon = &defaultWeapon_}}};
        FF_LoadZoneBytes(FF_WriteZone(zone), "models");

        EntHandle::Init();
        // The registration records are shared by both kinds of ring: a sentient ring left over from a test
        // before would name records the line above freed.
        SentientHandle::Init();
        G_ResetLevel();
        G_InitGameRecords();
        CM_ClearWorld();
        G_InitGentity(&g_entities[0]);
        g_scr_data = {};
        Scr_BeginFields(SV);
        MarkConsole();
    }

    void TearDown() override
    {
        g_scr_data = {};
        // The entities' animated objects outlive a test that left an entity (a corpse, say) in use; the
        // next test's entity of the same number would find one over this test's models.
        for (int entnum = 0; entnum < SERVER_DOBJ_HANDLE_COUNT; ++entnum)
            Com_SafeServerDObjFree(entnum);
        // A spawned path node stays in the graph, which the next test would take for its level's.
        Path_Shutdown();
        g_entityBeginParsePoint = nullptr;
        cm.mapEnts = savedMapEnts_;
        SV_LocateGameData(nullptr, 0, 0, nullptr, 0, nullptr, 0);
        SV_LocateGameEntityParts(0, 0);
        CM_Shutdown();
        configstrings_.reset();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        ScriptCompilerTest::TearDown();
    }

    // Gives the collision model this entity text and points the parse point at its start.
    void Attach(const std::string& text)
    {
        text_.assign(text.begin(), text.end());
        text_.push_back('\0');
        mapEnts_.entityString = text_.data();
        mapEnts_.numEntityChars = static_cast<int>(text_.size());
        G_ResetEntityParsePoint();
    }

    // Reads the next block of the attached text into the level's spawn variables, as the spawners do.
    void NextBlock() { ASSERT_EQ(G_ParseSpawnVars(&level.spawnVar), 1); }

    // Spawns the world "{ classname worldspawn }" and then the blocks.
    void SpawnMap(const std::string& blocks)
    {
        Attach("{ \"classname\" \"worldspawn\" }\n" + blocks);
        G_SpawnEntitiesFromString();
    }

    // Loads the script files and takes the handles of the functions, declaring the level-editor script
    // fields ("type name" pairs) before the load ends, as the game does: their names share the
    // canonical indexes the compiler gave.
    std::vector<int> LoadWithFields(const std::vector<std::string>& files,
                                    const std::vector<std::pair<std::string, std::string>>& functions,
                                    const char* fieldList)
    {
        std::vector<int> handles;
        const CaughtComError e = CatchComError(
            [&]
            {
                Load(files);
                for (const auto& f : functions)
                    handles.push_back(Scr_GetFunctionHandle(SV, f.first.c_str(), f.second.c_str()));
                Scr_BeginFields(SV);
                Scr_AddFieldsFromText(SV, "test keys", fieldList);
                EndLoad();
            });
        if (e.raised)
        {
            ADD_FAILURE() << e.message;
            handles.resize(functions.size());
        }
        return handles;
    }

    static std::string Configstring(int index)
    {
        char text[8192];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }

    static std::string Classname(const gentity_s* ent)
    {
        return ent->classname ? SL_ConvertToString(ent->classname, SV) : "";
    }

    // The entities in use from 1 on (the player and the world left out).
    static std::vector<gentity_s*> Spawned()
    {
        std::vector<gentity_s*> list;
        for (int i = 1; i < level.num_entities; ++i)
            if (g_entities[i].r.inuse)
                list.push_back(&g_entities[i]);
        return list;
    }

    void MarkConsole() { consoleMark_ = cl_consoleRecordCount; }

    // Everything the console received on the channel since the mark.
    std::string ConsoleText(int channel)
    {
        std::string text;
        for (int i = consoleMark_; i < cl_consoleRecordCount; ++i)
        {
            const ClConsoleRecord& rec = cl_consoleRecords[i % CL_CONSOLE_RECORD_COUNT];
            if (rec.channel == channel)
                text += rec.text;
        }
        MarkConsole();
        return text;
    }

    gclient_s& client_ = g_clients[0];

  private:
    std::optional<ServerConfigstringsInUse> configstrings_;
    std::unique_ptr<CMB_Map> map_;
    MapEnts mapEnts_ = {};
    MapEnts* savedMapEnts_ = nullptr;
    std::vector<char> text_;
    XModel placeholder_{}, crate_{};
    WeaponDef defaultWeapon_;
    RawFile animTypes_{"mp/playeranimtypes.txt", 4, "none"};
    int consoleMark_ = 0;
};
