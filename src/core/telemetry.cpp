// Telemetry: the connection to the telemetry client, its rate limits, and the level, high-water and alert
// messages.
#include "core/telemetry.h"

#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "host/telemetry/telemetry.h"
#include "platform/net_startup.h"

#include <cstring>
#include <iterator>

// Keeps one connection to the telemetry client and sends it level starts and ends, high-water
// marks and alerts. Blackbox_FrameProcessing drives it: it calls Blackbox_Init when a retry is
// due, flushes delayed data and sends the marks that changed. Blackbox_LevelStart forces such a
// pass to report the old level's marks before clearing them, and a fresh connection announces the
// level remembered while offline. bbInited gates the messages, while marks are collected with or
// without a connection.
BB_Context g_Blackbox;
bool bbInited;
// Set when BB_Connect fails, after which Blackbox_Init no longer tries. A network that is not up
// yet leaves it clear, so that case is tried again.
bool bbInitFailed;
BlackboxHighWaterMark highWaterMark[BLACKBOX_HIGHWATER_COUNT];

// ORDER: the counter numbers the engine feeds (2 and 5 physical memory, 6 pages, 7 hunk, 13 and 14 saves,
// 26 heap) index this table.
const char* const highWaterMarkNames[BLACKBOX_HIGHWATER_COUNT] = {
    "skel_mem",
    "sv_skel_mem",
    "phys_mem",
    "phys_vidmem",
    "phys_iomem",
    "phys_mem2",
    "z_mem",
    "hunk_mem",
    "sound_channels",
    "cmdbuf",
    "vertexbuf",
    "skin_vertexbuf",
    "fake_entites",
    "save_buffer",
    "client_save_buffer",
    "server_script_values",
    "client_script_values",
    "server_script_objects",
    "client_script_objects",
    "server_script_strings",
    "client_script_strings",
    "destructible",
    "cg_destructible",
    "ropes",
    "entities",
    "vehicles",
    "malloc",
    "phys_memory",
    "phys_rigid_body",
    "phys_user_rigid_body",
    "phys_rbc_point",
    "phys_rbc_hinge",
    "phys_rbc_dist",
    "phys_rbc_ragdoll",
    "phys_rbc_wheel",
    "phys_rbc_angular_actuator",
    "phys_rbc_upright",
    "phys_rbc_contact",
    "phys_rbc_custom_orientation",
    "phys_rbc_custom_path",
    "db_physconstraints",
    "db_xanimparts",
    "db_xmodel",
    "db_material",
    "db_technique_set",
    "db_image",
    "db_loaded_sound",
    "db_menu",
    "db_weapon",
    "fifo_memory",
    "render_memory",
    "gfx_polys",
    "gfx_surfs",
    "gfx_skin_verts",
};
static_assert(std::size(highWaterMarkNames) == BLACKBOX_HIGHWATER_COUNT);

namespace
{
uint64_t prevInitAttamptMS;
uint64_t prevHighWaterMarkMS;
// The level announced by level_start and not ended yet; empty when there is none.
char prevLevelName[128];
// Updated offline as well, so that a later connection can name the current level.
char lastLevelStartName[128] = "shell";
bool s_commandAdded;
cmd_function_s s_highWaterMarksCmd;

// Alert rate limit: the time of the previous alert (0 before the first) and the burst count.
uint64_t s_prevAlertMS;
bool s_alertSeen;
int s_alertBurst;

const char* AlertTypeName(int type)
{
    static const char* const names[] = {"info", "warning", "assert", "crash", "error"};
    if (type < 0 || type >= static_cast<int>(std::size(names)))
        return "unknown";
    return names[type];
}

bool LineEndsInNewline(const char* line)
{
    size_t len = strlen(line);
    return len && line[len - 1] == '\n';
}

void AttachConsoleLog()
{
    // The attachment's size is declared before its data, so both loops must count alike: "abc"
    // without a newline is 3 + 1 = 4 bytes, and an empty line is 1.
    uint32_t total = 0;
    for (int i = 0; i < CONSOLE_BUFFER_LINES; ++i)
    {
        const char* line = com_consoleBuffer[i];
        total += static_cast<uint32_t>(strnlen(line, CONSOLE_BUFFER_LINE_SIZE));
        if (!LineEndsInNewline(line))
            ++total;
    }
    if (!total || !BB_AttachmentBegin(&g_Blackbox, "console_log.txt", total))
        return;
    for (int n = 0; n < CONSOLE_BUFFER_LINES; ++n)
    {
        const char* line = com_consoleBuffer[(com_consoleBufferCurLine + n) % CONSOLE_BUFFER_LINES];
        uint32_t len = static_cast<uint32_t>(strnlen(line, CONSOLE_BUFFER_LINE_SIZE));
        BB_AttachmentSend(&g_Blackbox, len, line);
        if (!LineEndsInNewline(line))
            BB_AttachmentSend(&g_Blackbox, 1, "\n");
    }
    BB_AttachmentEnd(&g_Blackbox);
}
} // namespace

void Blackbox_Init()
{
    COM_TRACE_CALL();
    if (bbInited)
        return;
    // Done ahead of the connection checks, so the command exists offline too, and guarded because
    // retries pass through here again.
    if (!s_commandAdded)
    {
        Cmd_AddCommandInternal("highwatermarks", Blackbox_PrintHighWaterMark, &s_highWaterMarksCmd);
        s_commandAdded = true;
    }
    if (bbInitFailed)
        return;
    if (!zqIsNetStartDone() && !zqInit())
        return;
    // Bringing the network up starts telemetry itself once the address is known.
    if (bbInited || bbInitFailed)
        return;
    BB_SetHostname(&g_Blackbox, localIpString);
    const char* profile = Dvar_FindVar("com_playerProfile") ? Dvar_GetString("com_playerProfile") : "";
    BB_SetUsername(&g_Blackbox, profile);
    if (BB_Connect(&g_Blackbox, "game", getBuildName(), getChangelistNumber(), getBuildMachine()))
    {
        // Must be set before the level is announced: while it is false, Blackbox_LevelStart sends
        // nothing and could enter this function again.
        bbInited = true;
        char name[sizeof(lastLevelStartName)];
        I_strncpyz(name, lastLevelStartName, sizeof(name));
        Blackbox_LevelStart(name);
    }
    else
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "BB_Connect failed: %s\n", BB_GetError(&g_Blackbox));
        bbInitFailed = true;
    }
}

// Leaves bbInitFailed as it was, so after a successful connection a later Blackbox_FrameProcessing
// can connect again.
void Blackbox_Shutdown()
{
    COM_TRACE_CALL();
    BB_Disconnect(&g_Blackbox);
    bbInited = false;
}

void Blackbox_HighWaterMark(int counter, int value)
{
    if (counter < 0 || counter >= BLACKBOX_HIGHWATER_COUNT)
        return;
    // Compared as signed, so a negative value never raises a mark. From a mark of 500, a value of
    // 400 changes nothing and 600 becomes the new mark.
    if (value > static_cast<int>(highWaterMark[counter].value))
        highWaterMark[counter].value = static_cast<uint32_t>(value);
}

void Blackbox_HighWaterMarkReset(int counter)
{
    if (counter >= 0 && counter < BLACKBOX_HIGHWATER_COUNT)
        highWaterMark[counter].value = 0;
}

void Blackbox_LevelStart(const char* name)
{
    COM_TRACE_CALL();
    if (name != lastLevelStartName)
        I_strncpyz(lastLevelStartName, name, sizeof(lastLevelStartName));
    // Read before the forced pass, since that pass may itself connect.
    bool wasConnected = bbInited;
    Blackbox_FrameProcessing(true);
    // Must follow the pass, or the old level's marks would be lost. lastSent is cleared too, so a
    // peak of the new level is sent even when it equals the old one.
    memset(highWaterMark, 0, sizeof(highWaterMark));
    // A connection made just now has announced this level already.
    if (!bbInited || !wasConnected)
        return;
    // A level that has had no end message gets it now. Blackbox_LevelEnd empties prevLevelName, so
    // a level already ended is not ended twice.
    if (prevLevelName[0])
    {
        char previous[sizeof(prevLevelName)];
        I_strncpyz(previous, prevLevelName, sizeof(previous));
        Blackbox_LevelEnd(previous);
    }
    I_strncpyz(prevLevelName, name, sizeof(prevLevelName));
    if (BB_MessageBegin(&g_Blackbox, "level_start"))
    {
        BB_MessageString(&g_Blackbox, "name", name);
        BB_MessageEnd(&g_Blackbox);
    }
}

void Blackbox_LevelEnd(const char* name)
{
    if (!bbInited)
        return;
    if (BB_MessageBegin(&g_Blackbox, "level_end"))
    {
        BB_MessageString(&g_Blackbox, "name", name);
        BB_MessageEnd(&g_Blackbox);
    }
    prevLevelName[0] = 0;
}

// Limits bursts by the gap between one alert and the next. If BLACKBOX_ALERT_BURST_MAX were 3, the
// first run of close alerts would let three through and drop the fourth.
void Blackbox_Alert(const char* filename, int line, int type, const char* message)
{
    if (!bbInited)
        return;
    uint64_t now = BB_GetTimeMS();
    if (!s_alertSeen)
    {
        s_prevAlertMS = now;
        s_alertSeen = true;
    }
    if (now - s_prevAlertMS < BLACKBOX_ALERT_BURST_MS)
    {
        if (++s_alertBurst > BLACKBOX_ALERT_BURST_MAX)
        {
            // A dropped alert moves the time too, so a steady stream stays silent until a gap of
            // BLACKBOX_ALERT_BURST_MS has passed.
            s_prevAlertMS = now;
            return;
        }
    }
    else
        s_alertBurst = 0;
    s_prevAlertMS = now;

    AttachConsoleLog();
    if (!BB_MessageBegin(&g_Blackbox, "alert"))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "BB_MessageBegin(\"alert\") failed: %s\n", BB_GetError(&g_Blackbox));
        return;
    }
    BB_MessageString(&g_Blackbox, "type", AlertTypeName(type));
    BB_MessageString(&g_Blackbox, "filename", filename);
    BB_MessageInt(&g_Blackbox, "line", line);
    BB_MessageString(&g_Blackbox, "message", message);
    BB_MessageEnd(&g_Blackbox);
}

void Blackbox_FrameProcessing(bool force)
{
    uint64_t now = BB_GetTimeMS();
    if (!bbInited && now - prevInitAttamptMS > BLACKBOX_RETRY_MS)
    {
        Blackbox_Init();
        prevInitAttamptMS = now;
    }
    if (!bbInited)
        return;
    BB_FlushDelayBuffer(&g_Blackbox);
    // force skips the interval only; without a connection the function has already returned.
    if (!force && now - prevHighWaterMarkMS <= BLACKBOX_RETRY_MS)
        return;
    for (int i = 0; i < BLACKBOX_HIGHWATER_COUNT; ++i)
    {
        // A mark last sent as 500 and still at 500 costs no message.
        if (highWaterMark[i].value == highWaterMark[i].lastSent)
            continue;
        if (BB_MessageBegin(&g_Blackbox, "highwater"))
        {
            BB_MessageString(&g_Blackbox, "name", highWaterMarkNames[i]);
            BB_MessageUint(&g_Blackbox, "mark", highWaterMark[i].value);
            BB_MessageEnd(&g_Blackbox);
        }
        highWaterMark[i].lastSent = highWaterMark[i].value;
    }
    prevHighWaterMarkMS = now;
}

// Works offline too, from the marks gathered since the last level start or reset.
void Blackbox_PrintHighWaterMark()
{
    Com_Printf(CON_CHANNEL_SYSTEM, "High WaterMarks:\n");
    Com_Printf(CON_CHANNEL_SYSTEM, "================\n");
    for (int i = 0; i < BLACKBOX_HIGHWATER_COUNT; ++i)
        Com_Printf(CON_CHANNEL_SYSTEM, "  %-30s %9d\n", highWaterMarkNames[i],
                   static_cast<int>(highWaterMark[i].value));
}

#ifdef BRANDVELL_TEST_HOOKS
// Zeroes the context without a disconnect. With s_commandAdded cleared, the next Blackbox_Init
// registers the command again.
void Blackbox_ResetForTest()
{
    memset(&g_Blackbox, 0, sizeof(g_Blackbox));
    bbInited = bbInitFailed = false;
    // As at start-up: the clock of the process runs on between tests, and an attempt is due only once the
    // retry time has passed since the reset.
    prevInitAttamptMS = prevHighWaterMarkMS = BB_GetTimeMS();
    prevLevelName[0] = 0;
    I_strncpyz(lastLevelStartName, "shell", sizeof(lastLevelStartName));
    s_commandAdded = false;
    s_prevAlertMS = 0;
    s_alertSeen = false;
    s_alertBurst = 0;
    memset(highWaterMark, 0, sizeof(highWaterMark));
}
#endif
