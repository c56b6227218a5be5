// Builtins called from a level of one small function a case: the player in its client slot, the game's
// and the server's dvars, and the reliable commands queued for the player's client read back.
#pragma once

#include "g_cmds_fixture.h"
#include "g_script_fixture.h"
#include "tests/collision/cm_fixture.h"

#include "bgame/bg_public.h"
#include "core/dvar.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "server/server.h"
#include "server/sv_local.h"

#include <memory>
#include <string>
#include <vector>

class GScrCallTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        probe_.SetUp();
        // A floor to link temporary entities into.
        map_ = CMB_Build(OneBox(-2048, -2048, -16, 2048, 2048, 0));
        CMB_Install(map_.get());
        CM_InitAllThreadData();
        cm.isInUse = 1;
        if (!sv_maxclients)
            SV_RegisterDvars();
        if (!g_no_script_spam)
            G_RegisterDvars();
        // The canonical strings the builtins compare names against.
        GScr_LoadConsts();
        client_.sess.connected = CON_CONNECTED;
        g_entities[0].client = &client_;
        g_entities[0].r.inuse = 1;
        g_entities[0].health = 100;
        G_SetConstString(&g_entities[0].classname, "player");
        if (level.num_entities < 1)
            level.num_entities = 1;
        // The transient sound ring as the level start leaves it.
        level.soundAliasFirst = level.soundAliasLast = SOUND_ALIAS_TRANSIENT_FIRST;
    }

    void TearDown() override
    {
        probe_.TearDown();
        CM_Shutdown();
        GameScriptTest::TearDown();
    }

    // Compiles one level of a function f<i> for each body (a level is compiled once a test).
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

    // Runs f<i> with self the entity (the player unless given), console, log and commands cleared.
    void Run(size_t i, gentity_s* self = nullptr)
    {
        Scr_TestLog().clear();
        ClearPrintHistory();
        // A fresh slot: a queued command of the same kind would be replaced instead of added.
        probe_.TearDown();
        probe_.SetUp();
        RunOn(self ? self : &g_entities[0], handles_[i]);
    }

    // The first runtime error of the last run ("" for none).
    static std::string Error()
    {
        const std::vector<std::string> errors = RuntimeErrors();
        return errors.empty() ? "" : errors[0];
    }

    // Whether the last run raised exactly one runtime error whose report holds the text.
    static bool RaisedOnce(const std::string& text)
    {
        return RuntimeErrors().size() == 1 && PrintHistory().find(text) != std::string::npos;
    }

    // The temporary entity in use for the event, or null.
    static gentity_s* FindTemp(int event)
    {
        for (int i = 0; i < level.num_entities; ++i)
            if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_EVENTS + event)
                return &g_entities[i];
        return nullptr;
    }

    static std::string Configstring(int index)
    {
        char text[1024];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }

    std::vector<int> handles_;
    CommandProbe probe_;
    std::unique_ptr<CMB_Map> map_;
};
