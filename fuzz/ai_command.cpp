// Reads arbitrary text as lines of the developer command "ai", one a line, each tokenized as the server
// hands a client command to the game and run through the command's own reader. Each run starts from an
// entity table holding the player and three actors (two axis, one allied; one named "bob", one of class
// "actor_dog", one with a favourite enemy) on a small clip map.
#include "ai/actor_local.h"
#include "ai/ai_path.h"
#include "ai/sentient_local.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_floor.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_handle.h"
#include "game/g_main.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "support/server_support.h"
#include "tools/cm_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int MAX_LINES = 64;

void LoadLevelOnce()
{
    Fuzz_LoadServerFloorOnce();
}

void SetString(uint16_t* slot, const char* text)
{
    const unsigned int value = SL_GetString(text, 0, SV);
    Scr_SetString(slot, value, SV);
    SL_RemoveRefToString(SV, value);
}

actor_s* PlaceActor(int slot, team_t team, const char* classname, const char* targetname)
{
    gentity_s* ent = G_Spawn();
    SetString(&ent->classname, classname);
    if (targetname)
        SetString(&ent->targetname, targetname);
    actor_s* actor = &g_actors[slot];
    std::memset(static_cast<void*>(actor), 0, sizeof(*actor));
    actor->inuse = 1;
    actor->ent = ent;
    sentient_s* sentient = &g_sentients[slot];
    std::memset(static_cast<void*>(sentient), 0, sizeof(*sentient));
    sentient->inuse = true;
    sentient->ent = ent;
    sentient->eTeam = team;
    actor->sentient = sentient;
    ent->actor = actor;
    ent->sentient = sentient;
    ent->health = 100;
    return actor;
}

void StartLevel()
{
    EntHandle::Init();
    G_ResetLevel();
    G_InitGameRecords();
    level.initializing = 0;
    CM_ClearWorld();
    G_InitGentity(&g_entities[0]);
    actor_s* axis = PlaceActor(0, TEAM_AXIS, "actor_test", nullptr);
    actor_s* allies = PlaceActor(1, TEAM_ALLIES, "actor_test", "bob");
    PlaceActor(2, TEAM_AXIS, "actor_dog", nullptr);
    axis->pFavoriteEnemy.setSentient(allies->sentient);
    allies->sentient->targetEnt.setEnt(axis->ent);
    SetString(&axis->properName, "Bloggs");
}

void RunLine(const std::string& line)
{
    SV_Cmd_TokenizeString(("ai " + line).c_str());
    struct End
    {
        ~End() { SV_Cmd_EndTokenizedString(); }
    } end;
    Cmd_AI_f();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadLevelOnce();
    ServerConfigstringsInUse configstrings;
    StartLevel();
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    for (int n = 0; n < MAX_LINES && at <= text.size(); ++n)
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        try
        {
            ComErrorSite site;
            RunLine(text.substr(at, end - at));
        }
        catch (const ComErrorUnwind&)
        {
            com_errorEntered = 0;
        }
        at = end + 1;
    }
    Scr_ClearOutParams(SV);
    return 0;
}
