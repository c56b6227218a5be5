// Map loading on the client: joining the in-process server when it spawns a level, the loading movie
// that the stack script "video/cin_levels.txt" chooses, preloading a level, and the step to CA_LOADING
// once the game state is in.
#include "client/client.h"

#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_dobj.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "core/telemetry.h"
#include "core/threads.h"
#include "database/database.h"
#include "database/xasset.h"
#include "game/g_save_memory.h"
#include "platform/wii_errors.h"
#include "render/r_world.h"
#include "render/render.h"
#include "server/sv_local.h"
#include "sound/sound.h"
#include "ui/ui.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
// Serves as the asset's name, as the name of the parse session and in the error messages.
constexpr const char* CIN_LEVELS_FILE = "video/cin_levels.txt";
constexpr int MTPS_ENTRY_CHARS = 64;
constexpr int MTPS_STACK_LIMIT = 8; // an operation may never leave this many entries

// The values index s_movieToPlayScriptOpInfo, so both must keep the same order. The assertion
// below the table compares only their sizes, so it does not notice two swapped rows.
enum MovieToPlayScriptOp
{
    MTPSOP_PLUS,
    MTPSOP_MINUS,
    MTPSOP_MUL,
    MTPSOP_GT,
    MTPSOP_LT,
    MTPSOP_EQ,
    MTPSOP_STRCMP,
    MTPSOP_STRCAT,
    MTPSOP_NOT,
    MTPSOP_DUP,
    MTPSOP_DROP,
    MTPSOP_SWAP,
    MTPSOP_GETDVAR,
    MTPSOP_GETMAPNAME,
    MTPSOP_IF,
    MTPSOP_THEN,
    MTPSOP_PLAY,
    MTPSOP_LITERAL,
    MTPSOP_COUNT,
};

struct MovieToPlayScriptOpInfo
{
    // MovieScript_FindOp stops before the null row, so strcmp is not handed a null pointer.
    const char* token; // null: any other token
    int pops;
    int pushes;
};

// Searched in order; the last row matches every token the others do not.
const MovieToPlayScriptOpInfo s_movieToPlayScriptOpInfo[] = {
    {"+", 2, 1},       {"-", 2, 1},          {"*", 2, 1},  {">", 2, 1},    {"<", 2, 1},    {"==", 2, 1},
    {"strcmp", 2, 1},  {"strcat", 2, 1},     {"!", 1, 1},  {"dup", 1, 2},  {"drop", 1, 0}, {"swap", 2, 2},
    {"getdvar", 1, 1}, {"getmapname", 0, 1}, {"if", 1, 0}, {"then", 0, 0}, {"play", 1, 0}, {nullptr, 0, 1},
};
static_assert(std::size(s_movieToPlayScriptOpInfo) == MTPSOP_COUNT);

// Each entry is text, numbers included: arithmetic reads its operands as decimal and writes the
// result back as decimal text. Entries hold at most 63 characters and longer ones are cut.
struct MovieScriptStack
{
    char entries[MTPS_STACK_LIMIT][MTPS_ENTRY_CHARS];
    int depth;
};

// The decimal value of a text as the C library's atoi reads it, wrapped to 32 bits instead of undefined
// when the digits run past the range.
int MovieScript_Value(const char* text)
{
    // Text without leading digits gives 0, so a word used as a condition is false. "4294967297"
    // wraps to 1.
    return static_cast<int>(static_cast<uint32_t>(std::strtoll(text, nullptr, 10)));
}

void MovieScript_SetValue(char* entry, int value)
{
    Com_sprintf(entry, MTPS_ENTRY_CHARS, "%i", value);
}

// Operands are widened to 64 bits first, where no sum, difference or product of two ints
// overflows. 2147483647 + 1 then wraps to -2147483648.
int MovieScript_Wrap(int64_t value)
{
    return static_cast<int>(static_cast<uint32_t>(value));
}

// The comparison is exact and includes case, so a misspelt operation is not reported here but
// pushed as a literal.
MovieToPlayScriptOp MovieScript_FindOp(const char* token)
{
    for (int op = 0; op < MTPSOP_LITERAL; ++op)
        if (!std::strcmp(s_movieToPlayScriptOpInfo[op].token, token))
            return MovieToPlayScriptOp(op);
    return MTPSOP_LITERAL;
}

// Applies one operation whose stack needs were checked; a false "if" raises the skip depth.
void MovieScript_Apply(MovieToPlayScriptOp op, const char* token, const char* mapname,
                       MovieScriptStack* stack, int* skipDepth, char* outMovieName)
{
    char(*e)[MTPS_ENTRY_CHARS] = stack->entries;
    // Taken from the depth before the operation. On an empty stack it is -1, so top + 1 is the
    // first free slot in every case.
    const int top = stack->depth - 1; // b; a is top - 1
    switch (op)
    {
    case MTPSOP_PLUS:
    case MTPSOP_MINUS:
    case MTPSOP_MUL:
    case MTPSOP_GT:
    case MTPSOP_LT:
    case MTPSOP_EQ:
    {
        // The operand pushed first is on the left: "5 3 -" gives 2. The result replaces a, and b's
        // slot is given up when the depth changes.
        const int64_t a = MovieScript_Value(e[top - 1]);
        const int64_t b = MovieScript_Value(e[top]);
        int result = 0;
        if (op == MTPSOP_PLUS)
            result = MovieScript_Wrap(a + b);
        else if (op == MTPSOP_MINUS)
            result = MovieScript_Wrap(a - b);
        else if (op == MTPSOP_MUL)
            result = MovieScript_Wrap(a * b);
        else if (op == MTPSOP_GT)
            result = a > b;
        else if (op == MTPSOP_LT)
            result = a < b;
        else
            result = a == b;
        MovieScript_SetValue(e[top - 1], result);
        break;
    }
    case MTPSOP_STRCMP:
        // Equal texts give 0, which "if" reads as false, so a test for equality needs "!" after
        // it. For unequal texts only the sign is defined by the C library.
        MovieScript_SetValue(e[top - 1], std::strcmp(e[top - 1], e[top]));
        break;
    case MTPSOP_STRCAT:
    {
        // Cut, not refused, when a is already full.
        const size_t length = std::strlen(e[top - 1]);
        // An entry has at most 63 characters, so the remaining size is at least 1 and the
        // terminator fits.
        I_strncpyz(e[top - 1] + length, e[top], MTPS_ENTRY_CHARS - int(length));
        break;
    }
    case MTPSOP_NOT:
        MovieScript_SetValue(e[top], MovieScript_Value(e[top]) == 0);
        break;
    case MTPSOP_DUP:
        std::memcpy(e[top + 1], e[top], MTPS_ENTRY_CHARS);
        break;
    case MTPSOP_DROP:
    // Neither has work to do here: the pop of "drop" comes from the table below, and "then"
    // matters only while skipping.
    case MTPSOP_THEN:
        break;
    case MTPSOP_SWAP:
    {
        char held[MTPS_ENTRY_CHARS];
        std::memcpy(held, e[top], MTPS_ENTRY_CHARS);
        std::memcpy(e[top], e[top - 1], MTPS_ENTRY_CHARS);
        std::memcpy(e[top - 1], held, MTPS_ENTRY_CHARS);
        break;
    }
    case MTPSOP_GETDVAR:
    {
        char name[MTPS_ENTRY_CHARS];
        // The name and the result share one slot, so the name is moved out before the slot is
        // written.
        std::memcpy(name, e[top], MTPS_ENTRY_CHARS);
        I_strncpyz(e[top], Dvar_GetVariantString(name), MTPS_ENTRY_CHARS);
        break;
    }
    case MTPSOP_GETMAPNAME:
        I_strncpyz(e[top + 1], mapname, MTPS_ENTRY_CHARS);
        break;
    case MTPSOP_IF:
        // The condition is popped either way. A true "if" leaves no trace, and the "then" that
        // belongs to it does nothing.
        if (MovieScript_Value(e[top]) == 0)
            ++*skipDepth;
        break;
    case MTPSOP_PLAY:
        // A name that is not empty also ends the script, because the caller's loop runs only while
        // outMovieName is empty.
        I_strncpyz(outMovieName, e[top], CL_MOVIE_NAME_CHARS);
        break;
    case MTPSOP_LITERAL:
        I_strncpyz(e[top + 1], token, MTPS_ENTRY_CHARS);
        break;
    case MTPSOP_COUNT:
        break;
    }
    const MovieToPlayScriptOpInfo& info = s_movieToPlayScriptOpInfo[op];
    // The depth changes only here, after the operation has used its slots through the old top.
    stack->depth += info.pushes - info.pops;
}
} // namespace

// Runs a small stack language up to the first "play". For "getmapname pel2 strcmp ! if a play then
// b play" the map "pel2" compares as 0, "!" makes it 1 and "a" is played. On any other map the
// "if" skips to "then" and "b" is played. Returns true only with a name in outMovieName.
bool CL_MapLoading_CalcMovieToPlay(const char* buffer, const char* mapname, char* outMovieName)
{
    outMovieName[0] = 0;
    MovieScriptStack stack;
    stack.depth = 0;
    int skipDepth = 0;
    char error[MTPS_ENTRY_CHARS + 256];
    error[0] = 0;
    {
        ParseSessionScope session(CIN_LEVELS_FILE);
        const char* text = buffer;
        while (!outMovieName[0])
        {
            const char* token = Com_Parse(&text);
            if (!token[0])
                break;
            // Skipped words are neither pushed nor run. Nested "if"s are counted so that an inner
            // "then" does not end the outer skip: in "0 if 1 if a play then b play then" the depth
            // goes 1, 2, 1, 0.
            if (skipDepth > 0)
            {
                if (!std::strcmp(token, "if"))
                    ++skipDepth;
                else if (!std::strcmp(token, "then"))
                    --skipDepth;
                continue;
            }
            const MovieToPlayScriptOp op = MovieScript_FindOp(token);
            const MovieToPlayScriptOpInfo& info = s_movieToPlayScriptOpInfo[op];
            const char* doing = op == MTPSOP_LITERAL ? "push literal" : "do special command";
            // MovieScript_Apply indexes the stack without checks of its own, so both limits must
            // be tested before it is called.
            if (stack.depth < info.pops)
            {
                Com_sprintf(error, sizeof(error), "Stack underflow in %s, trying to %s '%s'.",
                            CIN_LEVELS_FILE, doing, token);
                break;
            }
            // With 7 entries "dup" would leave 8 and is refused, while "swap" leaves 7 and is
            // allowed.
            if (stack.depth - info.pops + info.pushes >= MTPS_STACK_LIMIT)
            {
                Com_sprintf(error, sizeof(error), "Stack overflow in %s, trying to %s '%s'.", CIN_LEVELS_FILE,
                            doing, token);
                break;
            }
            MovieScript_Apply(op, token, mapname, &stack, &skipDepth, outMovieName);
        }
    }
    // Only a skipping "if" can be found unterminated; one whose condition held passes without its
    // "then".
    if (!error[0] && skipDepth > 0)
        Com_sprintf(error, sizeof(error), "Unterminated if in %s", CIN_LEVELS_FILE);
    else if (!error[0] && !outMovieName[0])
        Com_sprintf(error, sizeof(error), "No loading movie specified by %s", CIN_LEVELS_FILE);
    if (!error[0])
        return true;
    // A bad script costs the loading movie, not the program.
    outMovieName[0] = 0;
    Com_PrintError(CON_CHANNEL_ERROR, "%s\n", error);
    return false;
}

bool CL_MapLoading_CalcMovieToPlay_FastFile(const char* mapname, char* outMovieName)
{
    const RawFile* script = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, CIN_LEVELS_FILE, false, -1).rawfile;
    if (!script)
    {
        Com_PrintWarning(CON_CHANNEL_ERROR, "Could not open %s\n", CIN_LEVELS_FILE);
        outMovieName[0] = 0;
        return true;
    }
    return CL_MapLoading_CalcMovieToPlay(script->buffer, mapname, outMovieName);
}

static void CL_MapLoading_StartLoadingMovie(const char* mapname)
{
    // "pel2a" is shown to the script as "pel2", so both get the same choice. For "pel2b" the
    // function returns without starting a movie.
    const char* movieMap = !std::strcmp(mapname, "pel2a") ? "pel2" : mapname;
    if (!std::strcmp(movieMap, "pel2b"))
        return;
    char movie[CL_MOVIE_NAME_CHARS];
    if (!CL_MapLoading_CalcMovieToPlay_FastFile(movieMap, movie))
        return;
    // The two settings multiply: 0.5 and 0.8 give a volume of 0.4.
    const float volume = Dvar_GetFloat("snd_volume") * Dvar_GetFloat("snd_cinematicVolumeScale");
    R_Cinematic_StartPlayback(movie, 5, volume);
}

// A client already connected to the in-process server keeps its connection and steps back to
// CA_CONNECTED; otherwise the old connection is dropped and a new one to "localhost" is begun. The
// restart flag matters only for the loading movie.
void CL_MapLoading(const char* mapname, bool restart)
{
    COM_TRACE_CALL();
    clientUIActive_t* ui = &clientUIActives[0];
    g_waitingForServer = false;
    Con_Close(0);
    ui->keyCatchers = 0;
    ui->displayHUDWithKeycatchUI = false;

    // Only local client 0 has records: the split-screen second client is never activated.
    if (!CL_IsLocalClientActive(0) || !CL_IsAllLegalMappings())
    {
        CL_ResetClientPortMap();
        CL_SetLocalClientActive(0, true);
        CL_MapControllerIndexToLocalClient(0, 0);
        Cbuf_AddText(0, "select_save_device\n");
    }

    cl_serverLoadingMap = true;

    if (ui->connectionState >= CA_CONNECTED && !I_stricmp(cls.servername, "localhost"))
    {
        if (CL_IsLocalClientActive(0))
        {
            ui->connectionState = CA_CONNECTED;
            clientConnection_t* clc = &clientConnections[0];
            // The previous level's message and game state are wiped while the connection stays, so
            // the client does not go on with old data.
            std::memset(clc->serverMessage, 0, sizeof(clc->serverMessage));
            std::memset(&clients[0].gameState, 0, sizeof(clients[0].gameState));
            clc->lastPacketSentTime = -9999;
            cl_waitingOnServerToLoadMap[0] = false;
        }
    }
    else
    {
        Dvar_SetStringByName("nextmap", "");
        I_strncpyz(cls.servername, "localhost", sizeof(cls.servername));
        if (CL_IsLocalClientActive(0) && CL_ControllerIndexFromLocalClient(0) != -1)
        {
            // Read before CL_Disconnect, then mapped back with the client marked active again, so
            // the player keeps the same controller whatever the disconnect resets.
            const int controller = CL_ControllerIndexFromLocalClient(0);
            CL_Disconnect(0);
            CL_MapControllerIndexToLocalClient(controller, 0);
            CL_SetLocalClientActive(0, true);
            UI_CloseAll(0);
            clientConnection_t* clc = &clientConnections[0];
            // "localhost" is the server in this process: its answers come from the loopback address,
            // and only answers from the server's address are taken.
            clc->serverAddress = {};
            clc->serverAddress.type = NA_LOOPBACK;
            ui->connectionState = CA_CHALLENGING;
            ui->invited = true;
            clc->connectTime = -3000;
            clc->qport = g_qport;
            // Called only once the address, state, times and qport of the new connection are
            // filled in.
            CL_CheckForResend(0);
            cl_waitingOnServerToLoadMap[0] = false;
        }
    }

    // Restarts, resumed levels, online and system link games and the "credits" map go without a
    // loading movie.
    if (!restart && !Dvar_GetBool("resumelevel") && !Dvar_GetBool("onlinegame") &&
        !Dvar_GetBool("systemlink") && std::strcmp(mapname, "credits") != 0)
        CL_MapLoading_StartLoadingMovie(mapname);

    SND_FadeOut();
}

void CL_InitLoad(const char* mapname, const char* gametype)
{
    COM_TRACE_CALL();
    if (!clientUIActives[0].isRunning)
        return;
    UI_SetMap(mapname, gametype);
    clientUIActive_t* ui = &clientUIActives[0];
    // Reduces the state to one of two: an established connection falls back to CA_CONNECTED,
    // anything earlier to CA_DISCONNECTED. The redraw follows so that it shows the new map and
    // state.
    ui->connectionState = ui->connectionState >= CA_CONNECTED ? CA_CONNECTED : CA_DISCONNECTED;
    SCR_UpdateScreen();
}

void CL_StartLoading(const char* mapname, const char* gametype)
{
    COM_TRACE_CALL();
    // The level start is recorded even when the client is not running, so it stands before that
    // test.
    Blackbox_LevelStart(mapname);
    if (!clientUIActives[0].isRunning)
        return;
    CL_InitRenderer();
    CL_StartHunkUsers();
    SCR_UpdateScreen();
}

int LoadWorld(const char* mapname)
{
    COM_TRACE_CALL();
    int checksum = 0;
    R_LoadWorld(mapname, &checksum, 0);
    return checksum;
}

// Loads the small zone named after the map, such as "pel2_load", and waits for it. The name is
// built in a local buffer, so the wait must finish before the function returns.
static void CL_LoadLevelZone(const char* mapname)
{
    DB_ResetZoneSize(0, 0);
    // Holds the longest name CL_DownloadsComplete passes: 63 characters, "_load" and the
    // terminator make 69 bytes.
    char loadZone[80];
    Com_sprintf(loadZone, sizeof(loadZone), "%s_load", mapname);
    XZoneInfo zone = {loadZone, 4, 12};
    DB_LoadXAssets(&zone, 1, 0);
    DB_SyncXAssets();
    DB_UpdateDebugZone();
}

// The order matters: the client lets go of its resources and the database comes to rest before
// Com_Restart, and the renderer is started again before the systems that follow it.
static void CL_RestartForLevel()
{
    CL_ShutdownAll();
    Sys_SyncDatabase();
    Com_Restart();
    CL_InitRenderer();
    CL_StartHunkUsers();
}

void PreloadMap(const char* mapname, const char* gametype)
{
    SND_FadeOut();
    CL_LoadLevelZone(mapname);
    UI_SetMap(mapname, gametype);
    CL_RestartForLevel();
    Com_InitDObj();
    XZoneInfo zone = {mapname, 2, 2};
    // Requested last, after the restart, so the level's assets load into the fresh state. Unlike
    // the "_load" zone, nothing here waits for them.
    DB_LoadXAssets(&zone, 1, 0);
}

void CL_SetupForNewServerMap(const char* mapname, const char* gametype)
{
    Com_Printf(CON_CHANNEL_CLIENT, "Server changing map %s, gametype %s\n", mapname, gametype);
    cl_serverLoadingMap = true;
    cl_waitingOnServerToLoadMap[0] = false;
    const bool preload = Dvar_GetBool("cl_useMapPreloading");
    // Remembered for CL_DownloadsComplete, which then skips its own loading and restart.
    if (CL_IsLocalClientActive(0))
        clientUIActives[0].mapPreloaded = preload;
    // With the server in this process, setting the flags is all that is done here; the rest is for
    // a client of another server.
    if (Dvar_BoolValue(com_sv_running))
        return;
    // Without preloading the client has to wait for the server, so the flag is the opposite of
    // preload.
    g_waitingForServer = !preload;
    UI_SetMap("", "");
    if (preload)
    {
        PreloadMap(mapname, gametype);
        return;
    }
    UI_SetMap(mapname, gametype);
    SCR_UpdateScreen();
}

void CL_DownloadsComplete(int localClientNum)
{
    // Worker threads are brought to a stop point before the state changes and the restart below
    // can replace what they use.
    Com_SyncThreads();
    clientUIActives[0].connectionState = CA_LOADING;
    Com_Printf(CON_CHANNEL_CLIENT, "Setting state to CA_LOADING in CL_DownloadsComplete\n");

    const bool serverRunning = Dvar_BoolValue(com_sv_running);
    // Needed only for another server's level that was not preloaded. The map and game type then
    // come from the server's config string 0.
    if (!serverRunning && !clientUIActives[0].mapPreloaded)
    {
        const char* info = CL_GetConfigString(localClientNum, 0);
        char mapname[64];
        char gametype[64];
        // Copied into local arrays, since both names are used across the calls that follow. Names
        // beyond 63 characters are cut.
        I_strncpyz(mapname, Info_ValueForKey(info, "mapname"), sizeof(mapname));
        I_strncpyz(gametype, Info_ValueForKey(info, "g_gametype"), sizeof(gametype));
        CL_LoadLevelZone(mapname);
        UI_SetMap(mapname, gametype);
        SCR_UpdateScreen();
        CL_RestartForLevel();
        SCR_UpdateScreen();
    }

    // A game state sent again during the level (one the server found dropped) finds the client game
    // running: it waits for its first snapshot again, as after a start, or the client would stay loading
    // and never send the move that lets the server enter it into the world.
    if (clientUIActives[0].cgameInitialized)
    {
        clientUIActives[0].connectionState = CA_PRIMED;
        return;
    }
    // Paused before the client game starts, so the setting is already in force during
    // CL_InitCGame.
    Dvar_SetIntByName("cl_paused", 1);
    CL_InitCGame(localClientNum);
    if (localClientNum == 0 && !serverRunning)
        SaveMemory_InitializeSaveSystem();
    SV_UnloadTempFastFile("common_level_temp");
    // The movie's memory is given back before the two stream allocations are made.
    R_Cinematic_FreeMemory();
    R_StreamAlloc_InitMemory();
    R_GeomStreamAllocateMemory();
    HBM_ResumeAfterMapLoad();
    for (int i = 0; i < 3; ++i)
        CL_WritePacket(localClientNum);
}
