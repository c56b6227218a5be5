// Reads arbitrary text as the player's command lines, one a line, each tokenized as the server hands a
// client command to the game and run through the game's client command reader; a line that starts
// with '!' goes, without that character, to the game as an operator's console line instead. The first
// byte chooses the player's state (cheats off, dead, in the intermission, a dedicated server). Each run
// starts from an empty entity table holding the player, empty configuration strings, an empty address
// filter list and an empty server command queue, on a small clip map.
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
#include "game/g_main_coop.h"
#include "game/g_server.h"
#include "game/g_svcmds.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"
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
// Fewer lines than the server command queue holds, two replies a line at most.
constexpr int MAX_LINES = 48;

client_t s_slot;

void LoadLevelOnce()
{
    Fuzz_LoadServerFloorOnce();
}

void StartLevel(uint8_t state)
{
    EntHandle::Init();
    G_ResetLevel();
    G_InitGameRecords();
    level.initializing = 0;
    CM_ClearWorld();
    gentity_s* player = &g_entities[0];
    G_InitGentity(player);
    player->client = &g_clients[0];
    player->health = (state & 2) ? 0 : 100;
    gclient_s* client = player->client;
    client->sess.connected = CON_CONNECTED;
    client->sess.sessionState = (state & 2) ? SESS_STATE_DEAD : SESS_STATE_PLAYING;
    client->ps.pm_type = (state & 4) ? PM_INTERMISSION : PM_NORMAL;
    I_strncpyz(client->sess.cs.name, "player", sizeof(client->sess.cs.name));
    Dvar_SetBool(sv_cheats, !(state & 1));
    Dvar_SetInt(g_dedicated, (state & 8) ? 1 : 0);
    numIPFilters = 0;
    Cbuf_Init();
    std::memset(static_cast<void*>(&s_slot), 0, sizeof(s_slot));
    s_slot.header.state = CS_ACTIVE;
    svs.clients = &s_slot;
}

void RunLine(const std::string& line)
{
    if (!line.empty() && line[0] == '!')
    {
        Cmd_TokenizeString(line.c_str() + 1);
        struct End
        {
            ~End() { Cmd_EndTokenizedString(); }
        } end;
        ConsoleCommand();
        return;
    }
    SV_Cmd_TokenizeString(line.c_str());
    struct End
    {
        ~End() { SV_Cmd_EndTokenizedString(); }
    } end;
    ClientCommand(0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadLevelOnce();
    ServerConfigstringsInUse configstrings;
    StartLevel(size ? data[0] : 0);
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = size ? 1 : 0;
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
    Scr_ClearOutParams(SCRIPTINSTANCE_SERVER);
    svs.clients = nullptr;
    return 0;
}
