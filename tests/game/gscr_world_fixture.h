// Level scripts run over a floor box (the world's top face at z = 0, 4096 units wide) with the game's
// dvars and constant strings loaded, for builtins that trace, damage or watch entities.
#pragma once

#include "g_script_fixture.h"

#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game_script/game_script.h"
#include "game_script/scr_data.h"
#include "tests/collision/cm_fixture.h"
#include "tools/cm_builder.h"

#include <memory>
#include <string>
#include <vector>

class GScrWorldTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        G_RegisterDvars();
        map_ = CMB_Build(OneBox(-2048, -2048, -16, 2048, 2048, 0));
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
        g_scr_data = {};
        GScr_LoadConsts();
        // The world stands in as owner and attacker; the level start numbers it.
        g_entities[ENTITYNUM_WORLD].s.number = ENTITYNUM_WORLD;
    }

    void TearDown() override
    {
        g_scr_data = {};
        CM_Shutdown();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        GameScriptTest::TearDown();
    }

    // A linked box entity of the class at the origin, with the target name unless null.
    static gentity_s* Box(const char* classname, const char* targetname, float x, float y, float z,
                          float half, int contents)
    {
        gentity_s* ent = Spawn(classname, targetname);
        const float origin[3] = {x, y, z};
        G_SetOrigin(ent, origin);
        for (int i = 0; i < 3; ++i)
        {
            ent->r.mins[i] = -half;
            ent->r.maxs[i] = half;
        }
        ent->r.contents = contents;
        SV_LinkEntity(ent);
        return ent;
    }

    // Runs main's statements in one thread with self the world; what "record" logged.
    std::vector<std::string> Run(const std::string& statements, gentity_s* self = nullptr)
    {
        RunLevel("main()\n{\n" + statements + "\n}\n", self ? self : &g_entities[ENTITYNUM_WORLD]);
        return Scr_TestLog();
    }

    // Compiles one level with a function f<i> for each body, each body preceded by the prelude; one level a
    // test, so every case of a table goes in it.
    std::vector<int> LoadCases(const std::string& prelude, const std::vector<std::string>& bodies)
    {
        std::string text;
        std::vector<std::string> names;
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            names.push_back("f" + std::to_string(i));
            text += names.back() + "()\n{\n" + prelude + "\n" + bodies[i] + "\n}\n";
        }
        return LoadLevel(text, names);
    }

    // Runs the compiled case with self the entity (the world when null); what "record" logged. The log and
    // the console start empty.
    static std::vector<std::string> RunCase(int handle, gentity_s* self = nullptr)
    {
        Scr_TestLog().clear();
        ClearPrintHistory();
        RunOn(self ? self : &g_entities[ENTITYNUM_WORLD], handle);
        return Scr_TestLog();
    }

  private:
    std::unique_ptr<CMB_Map> map_;
};
