// Entity methods and builtins run from level scripts on a one-box world, with the player's client slot
// probed for the server commands they send and the temporary entities they leave found by event.
#pragma once

#include "g_cmds_fixture.h"
#include "g_script_fixture.h"

#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game_script/game_script.h"
#include "server/sv_local.h"
#include "tests/collision/cm_fixture.h"
#include "tools/cm_builder.h"

#include <memory>
#include <string>
#include <vector>

class GScrMethodTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        probe_.SetUp();
        if (!sv_maxclients)
            SV_RegisterDvars();
        if (!g_no_script_spam)
            G_RegisterDvars();
        GScr_LoadConsts();
        map_ = CMB_Build(OneBox(-2048, -2048, -16, 2048, 2048, 0));
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
        client_.sess.connected = CON_CONNECTED;
        g_entities[0].client = &client_;
        G_SetConstString(&g_entities[0].classname, "player");
    }

    void TearDown() override
    {
        CM_Shutdown();
        probe_.TearDown();
        GameScriptTest::TearDown();
    }

    // One level of a function for each body, each run with self the entity given to Run.
    void Load(const std::vector<std::string>& bodies)
    {
        std::string text;
        std::vector<std::string> names;
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            names.push_back("f" + std::to_string(i));
            text += names.back() + "()\n{\n    " + bodies[i] + "\n}\n";
        }
        handles_ = LoadLevel(text, names);
    }

    // Runs the i-th body on self with the console, log and command queue empty first.
    void Run(size_t i, gentity_s* self)
    {
        probe_.TearDown();
        probe_.SetUp();
        Scr_TestLog().clear();
        ClearPrintHistory();
        RunOn(self, handles_[i]);
    }

    // The temporary entities in use carrying the event, in slot order.
    static std::vector<gentity_s*> Events(int event)
    {
        std::vector<gentity_s*> found;
        for (int n = 0; n < MAX_GENTITIES; ++n)
            if (g_entities[n].r.inuse && g_entities[n].s.eType == ET_EVENTS + event)
                found.push_back(&g_entities[n]);
        return found;
    }

    std::vector<int> handles_;
    CommandProbe probe_;
    std::unique_ptr<CMB_Map> map_;
};
