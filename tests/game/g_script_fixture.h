// Level scripts compiled from text and run against a level set up by hand: the entity table with the
// player's client record, the configuration strings, the game's field handlers and entity fields, and the
// game's builtins beside the test's own ("record" logs its arguments, "hud" pushes a HUD element).
#pragma once

#include "script/scr_compiler_fixture.h"
#include "support/server_support.h"
#include "support/sound_defaults.h"

#include "ai/ai_badplace.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_entity.h"
#include "game/g_hudelem.h"
#include "game/g_main.h"
#include "game/g_scr_entity.h"
#include "game_script/game_script.h"
#include "script/scr_array.h"
#include "server/sv_world_data.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a script value looks like in the log: entities and HUD elements by number.
inline std::string GScrTest_ArgText(unsigned int index)
{
    constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
    const int type = Scr_GetType(index, SV);
    if (type == VAR_UNDEFINED)
        return "undefined";
    if (type == VAR_OBJECT)
    {
        const unsigned int kind = Scr_GetPointerType(index, SV);
        if (kind == VAR_REMOVED_ENTITY)
            return "removed entity";
        if (kind == VAR_ENTITY)
        {
            const scr_entref_t ref = Scr_GetEntityRef(index, SV);
            return (ref.classnum == CLASS_NUM_HUDELEM ? "hud " : "ent ") + std::to_string(ref.entnum);
        }
    }
    return Scr_GetDebugString(index, SV);
}

inline void GScrTest_Record()
{
    std::string text;
    for (unsigned int i = 0; i < Scr_GetNumParam(SCRIPTINSTANCE_SERVER); ++i)
        text += (i ? " " : "") + GScrTest_ArgText(i);
    Scr_TestLog().push_back(text);
}

inline void GScrTest_Hud()
{
    Scr_AddHudElem(&g_hudelems[Scr_GetInt(0, SCRIPTINSTANCE_SERVER)]);
}

// Builtins a test adds to the game's own.
struct GScrTestBuiltin
{
    const char* name;
    BuiltinFunction function;
};

inline std::vector<GScrTestBuiltin>& GScrTest_Builtins()
{
    static std::vector<GScrTestBuiltin> builtins;
    return builtins;
}

inline BuiltinFunction GScrTest_GetFunction(scriptInstance_t inst, const char** pName, int* type)
{
    for (const GScrTestBuiltin& b : GScrTest_Builtins())
    {
        if (!std::strcmp(*pName, b.name))
        {
            *type = 0;
            return b.function;
        }
    }
    return Scr_GetFunction(pName, type);
}

class GameScriptTest : public ScriptCompilerTest
{
  protected:
    static constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

    void SetUp() override
    {
        ScriptCompilerTest::SetUp();
        // The sound builtins look their aliases up: a name no zone holds falls back on the sound default.
        SoundDefaults_Add();
        GScrTest_Builtins() = {{"record", GScrTest_Record}, {"hud", GScrTest_Hud}};
        g_scrTestGetFunction = GScrTest_GetFunction;
        g_scrTestGetMethod = nullptr;
        configstrings_.emplace();
        EntHandle::Init();
        // The registration records are shared by both kinds of ring: a sentient ring left over from a test
        // before would name records the line above freed.
        SentientHandle::Init();
        G_ResetLevel();
        // A level start forgets which weapons the player has used.
        BG_ResetWeaponUsedMasks();
        G_InitGameRecords();
        level.initializing = 0;
        level.time = 1000;
        // The console's history is the process's: a runtime error a test before printed is not this one's.
        ClearPrintHistory();
        G_InitGentity(&g_entities[0]);
        GScr_InstallFieldHandlers();
        // Runtime errors are reported on the console, and the thread goes on after each.
        gScrVarPub[SV].developer = true;
    }

    void TearDown() override
    {
        g_scrFieldHandlers[SV] = {};
        // A level's bad places hold names in its string table and end with the level, as the game's
        // shutdown ends them: left, the next test's path shutdown would release them from its own table.
        Path_ShutdownBadPlaces();
        configstrings_.reset();
        GScrTest_Builtins().clear();
        SoundDefaults_Drop();
        ScriptCompilerTest::TearDown();
        // Later suites in this program free entities without a script instance of their own.
        Scr_Shutdown(SCRIPTINSTANCE_SERVER);
        Scr_Shutdown(SCRIPTINSTANCE_CLIENT);
    }

    // A new entity of the class, with the target name unless null.
    static gentity_s* Spawn(const char* classname, const char* targetname = nullptr)
    {
        gentity_s* ent = G_Spawn();
        G_SetConstString(&ent->classname, classname);
        if (targetname)
            G_SetConstString(&ent->targetname, targetname);
        return ent;
    }

    // Compiles "maps/test" from the text with the entity fields declared as the level load does (then
    // whatever declare adds), and returns the handles of the named functions.
    std::vector<int> LoadLevel(const std::string& text, const std::vector<std::string>& functions = {"main"},
                               const std::function<void()>& declare = {})
    {
        AddFiles({{"maps/test.gsc", text}});
        std::vector<int> handles;
        const CaughtComError e = CatchComError(
            [&]
            {
                Load({"maps/test"});
                GScr_AddFieldsForEntity();
                if (declare)
                    declare();
                for (const std::string& f : functions)
                    handles.push_back(Scr_GetFunctionHandle(SV, "maps/test", f.c_str()));
                EndLoad();
            });
        if (e.raised)
            ADD_FAILURE() << e.message << PrintHistory();
        handles.resize(functions.size());
        return handles;
    }

    // Runs the function with self the entity, then one frame of script time.
    static void RunOn(gentity_s* ent, int handle)
    {
        ASSERT_NE(handle, 0);
        const CaughtComError e = CatchComError(
            [&]
            {
                Scr_FreeThread(Scr_ExecEntThread(ent, handle, 0), SV);
                Scr_IncTime(SV);
            });
        EXPECT_FALSE(e.raised) << e.message << PrintHistory();
    }

    // Compiles the text and runs its main on the entity; the log and the console start empty.
    void RunLevel(const std::string& text, gentity_s* self)
    {
        const int main = LoadLevel(text)[0];
        Scr_TestLog().clear();
        ClearPrintHistory();
        RunOn(self, main);
    }

    // Compiles one level holding a function "f<i>" for each body (a test compiles one level); their
    // handles in order.
    std::vector<int> LoadBodies(const std::vector<std::string>& bodies)
    {
        std::string text;
        std::vector<std::string> names;
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            names.push_back("f" + std::to_string(i));
            text += names.back() + "()\n{\n" + bodies[i] + "}\n";
        }
        return LoadLevel(text, names);
    }

    // Runs the function on self with the log and the console emptied first; the runtime errors it raised.
    std::vector<std::string> RunBody(gentity_s* self, int handle)
    {
        Scr_TestLog().clear();
        ClearPrintHistory();
        RunOn(self, handle);
        return RuntimeErrors();
    }

    // The runtime errors reported since the console was last cleared, in order.
    static std::vector<std::string> RuntimeErrors()
    {
        static const std::string header = "script runtime error *******\n";
        const std::string printed = PrintHistory();
        std::vector<std::string> errors;
        for (size_t at = printed.find(header); at != std::string::npos; at = printed.find(header, at))
        {
            at += header.size();
            const size_t end = printed.find(": ", at);
            errors.push_back(printed.substr(at, end - at));
        }
        return errors;
    }

    gclient_s& client_ = g_clients[0];

  private:
    std::optional<ServerConfigstringsInUse> configstrings_;
};
