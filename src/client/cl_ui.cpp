// The client's small console commands, its text drawing through screen placements, and its glue to the
// menus, the player's profile and the light gun.
#include "client/cl_ui.h"

#include "cgame/cg_frame.h"
#include "client/cl_input.h"
#include "client/cl_parse.h"
#include "client/cl_scrn.h"
#include "client/cl_scrplace.h"
#include "client/cl_services.h"
#include "client/cl_viewport.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "platform/gamer_profile.h"
#include "platform/sys_services.h"
#include "platform/wii_zapper.h"
#include "render/r_db.h"
#include "render/r_draw2d.h"
#include "render/r_font.h"
#include "render/render.h"
#include "server/net_chan.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <cstring>

// Console commands, text drawing and menu glue, mostly thin layers over the engine's other
// modules. The placed text calls turn their coordinates into screen ones and then queue a renderer
// command, while the physical ones queue theirs as given. The pause command ties the in-game menu
// to the cl_paused dvar and keeps its last accepted time in pauseTime. Starting the menus sets
// cls.uiStarted, which the shutdown checks before it does anything. Config strings and player
// names are read from the first client record, so both lookups first check that the client blocks
// exist.
int pauseTime;

namespace
{
// A pause toggle within this many milliseconds of the last accepted one is ignored.
constexpr int PAUSE_REPEAT_MSEC = 100;
// Held in plain numeric form, 3074 or 0x0C02; CL_LocalServers_f swaps the bytes when it fills in
// the address.
constexpr unsigned short LOCAL_SERVER_PORT = 3074;

// One inclusive index range and the label printed for it. The ranges in the table do not overlap,
// so the order of the rows does not affect a lookup.
struct ConfigstringCategory
{
    int first;
    int end; // the last index, inclusive
    const char* name;
};

// The categories that "configstrings" frames with banners.
const ConfigstringCategory s_configstringCategories[] = {
    {13, 140, "CS_BRVINFO"},
    {141, 268, "CS_BRVINFO_VALUE"},
    {275, 290, "CS_OBJECTIVES"},
    {291, 298, "CS_MARKERS"},
    {299, 330, "CS_TARGETS"},
    {2987, 3002, "CS_ANIMTREES"},
    {363, 1385, "CS_LOCALIZED_STRINGS"},
    {1433, 1435, "CS_LOC_SEL_MTLS"},
    {1436, 1947, "CS_MODELS"},
    {1948, 2203, "CS_SOUNDALIASES"},
    {2204, 2399, "CS_EFFECT_NAMES"},
    {2400, 2655, "CS_EFFECT_TAGS"},
    {2672, 2703, "CS_SCRIPT_MENUS"},
    {2704, 2831, "CS_SERVER_MATERIALS"},
    {2923, 2986, "CS_DESTRUCTIBLES"},
};

// Null means the index lies in a gap between ranges: 270, for example, comes after 268 and before
// 275. Callers compare the returned pointers to tell categories apart, so each row has to keep its
// own address.
const ConfigstringCategory* ConfigstringCategoryOf(int index)
{
    for (const ConfigstringCategory& category : s_configstringCategories)
        if (index >= category.first && index <= category.end)
            return &category;
    return nullptr;
}

// The config string of an index; an offset outside the pool reads as empty.
const char* GameStateString(const gameState_t& gameState, int index)
{
    // The index itself is not checked here, so a caller has to keep it below MAX_CONFIGSTRINGS.
    const int offset = gameState.stringOffsets[index];
    // Offset 0 counts as no string. The dataCount test also refuses offsets that lie inside the
    // pool but beyond the part in use.
    if (offset <= 0 || offset >= MAX_GAMESTATE_CHARS || offset >= gameState.dataCount)
        return "";
    // The pool's last byte ends every string that reaches it.
    return gameState.stringData + offset;
}

void PrintBanner(const char* word, const char* name)
{
    Com_Printf(CON_CHANNEL_CLIENT, "\n--------------------------\n");
    Com_Printf(CON_CHANNEL_CLIENT, "%s: %s\n", word, name);
    Com_Printf(CON_CHANNEL_CLIENT, "--------------------------\n\n");
}

// The controller port a profile command names, or the last active one.
int ProfileCommandPort()
{
    // The count includes the command's own name, so 1 means that no port was given. Text that is
    // not a number becomes port 0 through atoi.
    return Cmd_Argc() == 1 ? cl_lastActiveControllerPort : atoi(Cmd_Argv(1));
}

// Callers map their ports after this returns, because the reset at its start would wipe mappings
// made earlier.
void ReactivateLocalClient0()
{
    CL_ResetClientPortMap();
    // Going inactive first makes the next call a real activation even when the client was already
    // active.
    CL_SetLocalClientActive(0, false);
    CL_SetLocalClientActive(0, true);
}
} // namespace

// ---- console commands -------------------------------------------------------------------------------

void CL_Configstrings_f()
{
    // The connection state alone is not enough: the client blocks are allocated separately, and
    // clients[0] is read below.
    if (clientUIActives[0].connectionState != CA_ACTIVE || !clients)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Not connected to a server.\n");
        return;
    }
    const gameState_t& gameState = clients[0].gameState;
    // The category whose Begin banner is printed and whose End banner is still owed; null while
    // outside every range.
    const ConfigstringCategory* open = nullptr;
    for (int index = 0; index < MAX_CONFIGSTRINGS; ++index)
    {
        const char* text = GameStateString(gameState, index);
        if (!text[0])
            continue;
        // Empty strings are skipped before this lookup, so a category without text gets no
        // banners. With text at 140, 141 and 270, the output closes CS_BRVINFO and opens
        // CS_BRVINFO_VALUE at 141, then closes that at 270, which is printed without a banner.
        const ConfigstringCategory* category = ConfigstringCategoryOf(index);
        if (category != open)
        {
            if (open)
                PrintBanner("End", open->name);
            if (category)
                PrintBanner("Begin", category->name);
            open = category;
        }
        Com_Printf(CON_CHANNEL_CLIENT, "%4i: %s\n", index, text);
    }
    // The loop closes a category only on meeting text outside it, so the last one may still be
    // open here.
    if (open)
        PrintBanner("End", open->name);
}

void CL_Clientinfo_f()
{
    Com_Printf(CON_CHANNEL_CLIENT, "--------- Client Information ---------\n");
    Com_Printf(CON_CHANNEL_CLIENT, "state: %i\n", clientUIActives[0].connectionState);
    Com_Printf(CON_CHANNEL_CLIENT, "Server: %s\n", cls.servername);
    Com_Printf(CON_CHANNEL_CLIENT, "User info settings:\n");
    Info_Print(Dvar_InfoString(0, 2));
    Com_Printf(CON_CHANNEL_CLIENT, "--------------------------------------\n");
}

void CL_LocalServers_f()
{
    Com_Printf(CON_CHANNEL_CLIENT, "Scanning for servers on the local network...\n");
    cls.numlocalservers = 0;
    cls.pingUpdateSource = 0;
    for (serverInfo_t& server : cls.localServers)
    {
        // The dirty mark has to outlive the wipe of the entry, so it is saved and put back; the
        // other fields return to their defaults.
        const uint8_t dirty = server.dirty;
        server = {};
        server.dirty = dirty;
    }
    static const char message[] = "getinfo xxx";
    netadr_t to = {};
    to.type = NA_BROADCAST;
    // Exchanges the two bytes: 0x0C02 becomes 0x020C, which a little-endian machine stores in
    // network order.
    to.port = static_cast<unsigned short>((LOCAL_SERVER_PORT >> 8) | ((LOCAL_SERVER_PORT & 0xFF) << 8));
    // The same request is sent twice. The length leaves out the closing zero, so 11 bytes of text
    // go out each time.
    for (int i = 0; i < 2; ++i)
        NET_OutOfBandData(NS_CLIENT1, to, reinterpret_cast<const unsigned char*>(message),
                          static_cast<int>(sizeof(message) - 1));
}

void CL_Setenv_f()
{
    if (Cmd_Argc() == 2)
        Com_Printf(CON_CHANNEL_CLIENT, "%s undefined\n", Cmd_Argv(1));
}

void CL_Pause_f()
{
    if (Wii_IsHomeButtonPressed())
        return;
    const int now = Sys_Milliseconds();
    // With the last toggle at 5000, a press at 5099 is dropped and one at 5100 passes. A press in
    // the very same millisecond, 5000, also passes, because equal times skip the check.
    if (now != pauseTime && now - pauseTime < PAUSE_REPEAT_MSEC)
        return;
    // Both tests are needed to close: the menus must hold the keys and the menu on show must be
    // the in-game one.
    if (Key_IsCatcherActive(0, KEYCATCH_UI) && UI_GetActiveMenu(0) == UIMENU_INGAME)
    {
        UI_SetActiveMenu(0, UIMENU_NONE);
        Dvar_SetIntByName("cl_paused", 0);
        pauseTime = now;
    }
    else if (clientUIActives[0].connectionState == CA_ACTIVE)
    {
        // The game is paused only if the menu really opened. A refusal leaves cl_paused and
        // pauseTime alone, so the next press is not held back by it.
        if (UI_SetActiveMenu(0, UIMENU_INGAME))
        {
            Dvar_SetIntByName("cl_paused", 1);
            pauseTime = now;
        }
    }
    else
    {
        // Outside a running game this just clears the active menu, without touching cl_paused or
        // the repeat timer.
        UI_SetActiveMenu(0, UIMENU_NONE);
    }
}

void CL_ToggleMenu_f()
{
    if (clientUIActives[0].connectionState != CA_ACTIVE)
        return;
    // Unlike CL_Pause_f this leaves cl_paused alone and has no repeat delay. Opening requires that
    // no catcher at all holds the keys, so the menu does not come up over another one.
    if (Key_IsCatcherActive(0, KEYCATCH_UI) && UI_GetActiveMenu(0) == UIMENU_INGAME)
        UI_SetActiveMenu(0, UIMENU_NONE);
    else if (!clientUIActives[0].keyCatchers)
        UI_SetActiveMenu(0, UIMENU_INGAME);
}

void CL_StopControllerRumbles()
{
    CG_StopAllRumbles(0);
}

void CL_AcceptInputFromActiveControl()
{
    ReactivateLocalClient0();
    CL_MapControllerIndexToLocalClient(cl_lastActiveControllerPort, 0);
}

void CL_AcceptInputFromAllControls()
{
    // Both ports end up driving local client 0, so either controller can play it.
    ReactivateLocalClient0();
    CL_MapControllerIndexToLocalClient(0, 0);
    CL_MapControllerIndexToLocalClient(1, 0);
}

void CL_EnableSpecialInput()
{
    gSpecialInputEnabled = true;
}

void CL_DisableSpecialInput()
{
    gSpecialInputEnabled = false;
}

void CL_WII_DisableSplitscreenControls()
{
    CL_SetLocalClientActive(0, true);
}

void CL_WII_EnableSplitscreenControls()
{
    CL_SetLocalClientActive(0, true);
}

void CL_UpdateGamerProfile()
{
    GamerProfile_UpdateProfileFromDvars(ProfileCommandPort(), PROFILE_WRITE_IF_CHANGED);
}

void CL_UpdateDvarsFromProfile()
{
    GamerProfile_UpdateDvarsFromProfile(ProfileCommandPort());
}

// ---- text drawing -----------------------------------------------------------------------------------

void CL_DrawText(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font, float x,
                 float y, int horzAlign, int vertAlign, float xScale, float yScale, const float* color,
                 int style)
{
    // Placement rewrites the position and scales in place, so it has to come before the draw
    // command. They are parameters passed by value, so the caller's variables keep their virtual
    // coordinates.
    ScrPlace_ApplyRect(scrPlace, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    R_AddCmdDrawText(text, maxChars, font, x, y, xScale, yScale, 0.0f, color, style);
}

void CL_DrawTextRotate(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font, float x,
                       float y, float rotation, int horzAlign, int vertAlign, float xScale, float yScale,
                       const float* color, int style)
{
    // The angle takes no part in the placement and reaches the renderer as given.
    ScrPlace_ApplyRect(scrPlace, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    R_AddCmdDrawText(text, maxChars, font, x, y, xScale, yScale, rotation, color, style);
}

void CL_DrawTextWithCursor(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font,
                           float x, float y, int horzAlign, int vertAlign, float xScale, float yScale,
                           const float* color, int style, int cursorPos, char cursor)
{
    ScrPlace_ApplyRect(scrPlace, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    R_AddCmdDrawTextWithCursor(text, maxChars, font, x, y, xScale, yScale, 0.0f, color, style, cursorPos,
                               cursor);
}

void CL_DrawTextPhysical(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                         float yScale, const float* color, int style)
{
    R_AddCmdDrawText(text, maxChars, font, x, y, xScale, yScale, 0.0f, color, style);
}

void CL_DrawTextPhysicalWithCursor(const char* text, int maxChars, Font_s* font, float x, float y,
                                   float xScale, float yScale, const float* color, int style, int cursorPos,
                                   char cursor)
{
    R_AddCmdDrawTextWithCursor(text, maxChars, font, x, y, xScale, yScale, 0.0f, color, style, cursorPos,
                               cursor);
}

void CL_DrawTextPhysicalWithEffects(const char* text, int maxChars, Font_s* font, float x, float y,
                                    float xScale, float yScale, const float* color, int style,
                                    const float* glowColor, Material* fxMaterial, Material* fxMaterialGlow,
                                    int fxBirthTime, int fxLetterTime, int fxDecayStartTime,
                                    int fxDecayDuration)
{
    R_AddCmdDrawTextWithEffects(text, maxChars, font, x, y, xScale, yScale, 0.0f, color, style, glowColor,
                                fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime,
                                fxDecayDuration);
}

Font_s* CL_RegisterFont(const char* fontName, int imageTrack)
{
    return R_RegisterFont(fontName, imageTrack);
}

// ---- menus and names --------------------------------------------------------------------------------

void CL_InitUI()
{
    UI_Init(0);
    // The render thread keeping the screen alive must not see the menus half started.
    const int remoteScreenUpdates = R_PopRemoteScreenUpdate();
    // Set after UI_Init has returned, since CL_ShutdownUI takes this flag as proof that there are
    // menus to shut down.
    cls.uiStarted = 1;
    // Hands back the value that the pop returned; a return added between the two calls would leave
    // the remote updates popped.
    R_PushRemoteScreenUpdate(remoteScreenUpdates);
}

bool CL_ShutdownUI()
{
    // A repeated shutdown, or one before CL_InitUI, ends here without touching the key catchers.
    if (!cls.uiStarted)
        return false;
    // The argument is a mask of the bits to keep, hence the inversion: the menu's bit is cleared
    // and other catchers stay.
    Key_RemoveCatcher(0, ~KEYCATCH_UI);
    UI_Shutdown(0);
    cls.uiStarted = 0;
    return true;
}

void Key_KeynumToStringBuf(int keynum, char* buf, int buflen)
{
    Key_KeynumToString(keynum, 1, buf, buflen);
}

// Finds the player by the clientIndex stored in each snapshot entry, not by position in the list,
// and writes the name with an optional clan tag in front. False means there was no room, no valid
// snapshot or no such player in it.
bool CL_GetClientName(int localClientNum, int clientIndex, char* buf, int size, bool clan)
{
    if (size <= 0)
        return false;
    // Emptied before the remaining checks, so a caller that ignores a false result still reads a
    // valid empty string.
    buf[0] = '\0';
    if (!clients || !clients[0].snap.valid)
        return false;
    const clSnapshot_t& snap = clients[0].snap;
    for (int i = 0; i < snap.numClients; ++i)
    {
        const clientState_s* state = CL_SnapshotClientState(&snap, i);
        if (!state || state->clientIndex != clientIndex)
            continue;
        // The names come from other players: each is read no further than its array.
        char name[sizeof(state->name) + 1] = {};
        // The extra zeroed byte ends the text even when the source array is full and has no
        // terminator of its own.
        char clanAbbrev[sizeof(state->clanAbbrev) + 1] = {};
        memcpy(name, state->name, sizeof(state->name));
        memcpy(clanAbbrev, state->clanAbbrev, sizeof(state->clanAbbrev));
        // A tag of ABC and a name of Joe give [ABC]Joe; an empty tag gives plain Joe rather than
        // empty brackets.
        if (clan && clanAbbrev[0])
            Com_sprintf(buf, size, "[%s]%s", clanAbbrev, name);
        else
            Com_sprintf(buf, size, "%s", name);
        // Guarantees the terminator when the text is cut to fit; size is at least 1 here, so the
        // index is valid.
        buf[size - 1] = '\0';
        return true;
    }
    return false;
}

bool CL_GetClientClanName(int localClientNum, int clientIndex, char* buf, int size)
{
    // With a size of zero or less there is no byte to write, so the buffer is left untouched.
    if (size > 0)
        buf[0] = '\0';
    return true;
}

void CL_ControllerRemoved(int controllerIndex) {}
void CL_ServerStatusResponse() {}
void CL_ServerInfoPacket() {}
void LAN_SaveServersToCache() {}
void CL_Connect_f() {}
void CL_ShowIP_f() {}
void CL_startSingleplayer_f() {}
void CL_ResetStats_f() {}
void CL_CheckIfAllMapsRejected() {}
void CL_SendInvite() {}
void CL_AcceptInvitation() {}
void CL_DeclineInvitation() {}
