// Entity builtins run from script text on a level with a collision world (one flat box), the game's
// dvars and its constant strings, so that spawned entities link and class names compare as the game's.
#pragma once

#include "g_script_fixture.h"

#include "collision/collision.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "tests/collision/cm_fixture.h"
#include "tools/cm_builder.h"

#include <memory>
#include <string>
#include <vector>

class GScrEntityTest : public GameScriptTest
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
    }

    void TearDown() override
    {
        scr_const = {};
        g_scr_data = {};
        CM_Shutdown();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        GameScriptTest::TearDown();
    }

    // Loads one function per statement, "f0" ... in order; the handles.
    std::vector<int> LoadStatements(const std::vector<std::string>& statements, const std::string& extra = "")
    {
        std::string text = extra;
        std::vector<std::string> names;
        for (size_t i = 0; i < statements.size(); ++i)
        {
            names.push_back("f" + std::to_string(i));
            text += names.back() + "()\n{\n    " + statements[i] + ";\n}\n";
        }
        return LoadLevel(text, names);
    }

    // Runs the function on self with the log and console cleared; the runtime errors it raised.
    std::vector<std::string> Run(gentity_s* self, int handle)
    {
        Scr_TestLog().clear();
        ClearPrintHistory();
        RunOn(self, handle);
        return ErrorTexts();
    }

    // The whole text of each runtime error reported since the console was last cleared.
    static std::vector<std::string> ErrorTexts()
    {
        static const std::string header = "script runtime error *******\n";
        const std::string printed = PrintHistory();
        std::vector<std::string> errors;
        for (size_t at = printed.find(header); at != std::string::npos; at = printed.find(header, at))
        {
            at += header.size();
            size_t end = printed.find(": ^1", at);
            if (end == std::string::npos)
                end = printed.find("^1", at);
            errors.push_back(printed.substr(at, end - at));
        }
        return errors;
    }

    gentity_s* Player()
    {
        gentity_s* ent = &g_entities[0];
        ent->client = &client_;
        G_SetConstString(&ent->classname, "player");
        return ent;
    }

  private:
    std::unique_ptr<CMB_Map> map_;
};
