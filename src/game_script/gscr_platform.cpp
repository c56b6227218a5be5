// Level-script builtins about the platform and the connection. The server and the local client share
// one process, so the pointer and the connection are read from the client and the server loop directly.
// Names that scripts queue as console commands are refused when they could end the command or start
// another.
#include "game_script/gscr_platform.h"

#include "client/cl_input.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "game/g_events.h"
#include "game/g_local.h"
#include "game_physics/phys_destructible.h"
#include "platform/sys_services.h"
#include "platform/wii_aim.h"
#include "platform/wii_zapper.h"
#include "render/r_stream.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"

#include <cstdio>
#include <cstring>

namespace
{
// These builtins turn engine state into script answers, or script parameters into engine calls and
// queued commands. The platform questions mostly have fixed answers, while the pointer is read
// from local client 0 and the connection from server client 0. Both of those may be absent, so
// each reader tests for null and falls back to zero or "unknown". Fast file commands pass through
// one word check before they are queued. Destructible pieces are switched on the server first and
// then announced to the client game by an event.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr unsigned int MAX_SCRIPT_AI_LIMIT = 32;

// Indexed by the state the client reports, so the order must follow that enumeration, and a state
// added there needs its name in the same place here.
const char* const connectionStateNames[] = {
    "disconnected", "cinematic",    "uicinematic", "logo",   "connecting", "challenging",
    "connected",    "sendingstats", "loading",     "primed", "active",     "map_restart",
};

const client_t* ServerClient0()
{
    return svs.clients;
}

// A name a command line carries as one word: no blank, quote, separator or line end can split it.
bool IsCommandWord(const char* name)
{
    // An empty name would leave the command without its argument.
    if (!name[0])
        return false;
    for (const char* c = name; *c; ++c)
    {
        // Without the cast a byte of 0x80 or above would be negative where char is signed, and
        // would be refused as if it were a control character.
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (ch <= ' ' || ch == ';' || ch == '"' || ch == '\\' || ch == 0x7F)
            return false;
    }
    return true;
}

void QueueFastFileCommand(const char* command)
{
    const char* name = Scr_GetString(0, SV);
    if (!IsCommandWord(name))
    {
        Com_Printf(CON_CHANNEL_SCRIPT, "%s: refused a fast file name that is not one word\n", command);
        return;
    }
    char text[1024];
    snprintf(text, sizeof(text), "%s %s\n", command, name);
    // The text is only added to the command buffer here, and the newline at its end keeps the next
    // queued command apart from this one.
    Cbuf_AddText(0, text);
}

// The axis is 0 for x, 1 for y, 2 for yaw and 3 for pitch. It is not range checked, so callers
// must pass one of these four; without a local client each reads as 0.
float PointerAim(int axis)
{
    if (!clients)
        return 0.0f;
    const clientActive_t& cl = clients[0];
    const float values[] = {cl.wiimoteAimX, cl.wiimoteAimY, cl.wiimoteAimYaw, cl.wiimoteAimPitch};
    return values[axis];
}
} // namespace

void GScr_UsingXenon()
{
    Scr_AddBool(false, SV);
}

void GScr_UsingPS3()
{
    Scr_AddBool(false, SV);
}

void GScr_UsingPC()
{
    Scr_AddBool(false, SV);
}

void GScr_UsingWii()
{
    Scr_AddBool(true, SV);
}

void GScr_ReallyUsingWii()
{
    Scr_AddBool(true, SV);
}

void GScr_UsingWiiWithoutUseReload()
{
    Scr_AddBool(Wii_NotUsingUseReload(), SV);
}

void GScr_UsingWiiZapper()
{
    Scr_AddBool(Wii_ZapperIsEnabled(), SV);
}

void GScr_IsDevelopmentBuild()
{
    Scr_AddBool(false, SV);
}

void GScr_IsOnline()
{
    Scr_AddBool(true, SV);
}

void GScr_SetAILimit()
{
    const int count = Scr_GetInt(0, SV);
    // The cast makes one compare cover both ends: -1 turns into a huge value and is refused, while
    // 0 and 32 pass.
    if (static_cast<unsigned int>(count) > MAX_SCRIPT_AI_LIMIT)
    {
        Scr_ParamError(0, "SetAILimit must take a value between 0 and 32 inclusive.", SV);
        return;
    }
    level.script_ai_limit = count;
}

void GScr_ResetAILimit()
{
    level.script_ai_limit = 0;
}

void GScr_AddForceStreamXModel()
{
    R_XModelStream_AddForceLoad(Scr_GetString(0, SV));
}

void GScr_RemoveForceStreamXModel()
{
    R_XModelStream_RemoveForceUnload(Scr_GetString(0, SV));
}

void GScr_SetFakeStreamViewPos()
{
    float pos[3];
    Scr_GetVector(0, pos, SV);
    R_GeomStreamSetFakeViewpos(pos);
}

void GScr_UnsetFakeStreamViewPos()
{
    R_GeomStreamUnsetFakeViewpos();
}

void GScr_GetWiimoteX()
{
    // The aim is turned round in sign and scaled by half of a 640 wide screen: an aim of 0.5 gives
    // -160, and -1 gives 320.
    Scr_AddFloat(-PointerAim(0) * 640.0f * 0.5f, SV);
}

void GScr_GetWiimoteY()
{
    // The same mapping with half of 480: an aim of 0.5 gives -120.
    Scr_AddFloat(-PointerAim(1) * 480.0f * 0.5f, SV);
}

void GScr_GetWiimoteYaw()
{
    Scr_AddFloat(PointerAim(2), SV);
}

void GScr_GetWiimotePitch()
{
    Scr_AddFloat(PointerAim(3), SV);
}

void GScr_SpawnStruct()
{
    Scr_AddStruct(SV);
}

void GScr_ResetTimeout()
{
    Scr_ResetTimeout(SV);
}

void GScr_GetNumExpectedPlayers()
{
    const client_t* cl = ServerClient0();
    // Just client 0 is looked at, so the answer is 0 or 1. The compare relies on the connection
    // states being in rising order, with every state from CS_CONNECTED up counting as expected.
    Scr_AddInt(cl && cl->header.state >= CS_CONNECTED, SV);
}

void GScr_GetNumConnectedPlayers()
{
    const client_t* cl = ServerClient0();
    // Stricter than the expected count: the server must hold the client as active and the client
    // must itself have reported that it is active. A player who is still loading is therefore
    // expected but not yet connected.
    Scr_AddInt(cl && cl->header.state == CS_ACTIVE && cl->header.clientReportedState == CA_ACTIVE, SV);
}

int GScr_RemoteClientCount()
{
    const client_t* cl = ServerClient0();
    return cl && cl->header.state >= CS_CONNECTED && cl->header.netchan.remoteAddress.type != NA_LOOPBACK;
}

void GScr_NumRemoteClients()
{
    Scr_AddInt(GScr_RemoteClientCount(), SV);
}

void GScr_HasCollectible()
{
    Scr_AddBool(false, SV);
}

void GScr_SetCollectible() {}
void GScr_UnsetCollectible() {}

void GScr_DisableDestructiblePieces()
{
    const unsigned int name = Scr_GetConstString(0, SV);
    // The string id itself, not the text, names the piece, both in the server's list and in the
    // event.
    DisableDestructiblePiece(static_cast<int>(name));
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    G_TempEntity(origin, EV_DESTRUCTIBLE_DISABLE_PIECES)->s.eventParm = static_cast<uint16_t>(name);
}

void GScr_EnableAllDestructiblePieces()
{
    EnableAllDestructiblePieces();
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // The same event serves both builtins; a parameter of 0 in place of a string id goes with
    // enabling all pieces.
    G_TempEntity(origin, EV_DESTRUCTIBLE_DISABLE_PIECES)->s.eventParm = 0;
}

void GScr_Ban()
{
    // A wrong parameter count is ignored without a script error. The number needs no word check,
    // since %i can print nothing but a sign and digits.
    if (Scr_GetNumParam(SV) != 1)
        return;
    char text[64];
    snprintf(text, sizeof(text), "banClient %i\n", Scr_GetInt(0, SV));
    Cbuf_AddText(0, text);
}

void GScr_LoadFastFile()
{
    QueueFastFileCommand("loadfastfile");
}

void GScr_UnloadFastFile()
{
    QueueFastFileCommand("unloadfastfile");
}

void GScr_WiiDebugPrint()
{
    // The script's text is passed as an argument and never as the format, so a percent sign in it
    // is printed as it stands.
    WiiDebugPrint("%s", Scr_GetDebugString(0, SV));
}

void GScr_GetPlayerConnectionState(scr_entref_t entref)
{
    // The class number is tested first because entnum may index g_entities only when the reference
    // is to an entity.
    if (entref.classnum != 0 || !g_entities[entref.entnum].client)
    {
        Scr_Error(SV, "GetPlayerConnectionState: entity must be a player entity", false);
        return;
    }
    const int clientNum = g_entities[entref.entnum].s.clientNum;
    const client_t* cl = clientNum == 0 ? ServerClient0() : nullptr;
    // Without a server record the state becomes the largest unsigned value, which fails the bounds
    // test below and gives "unknown", as does a reported state past the end of the table.
    const unsigned int state = cl ? static_cast<unsigned int>(cl->header.clientReportedState) : ~0u;
    Scr_AddString(state < sizeof(connectionStateNames) / sizeof(connectionStateNames[0])
                      ? connectionStateNames[state]
                      : "unknown",
                  SV);
}
