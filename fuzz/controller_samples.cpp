// Arbitrary bytes as the remotes' samples, through everything the client makes of them: the input becomes
// the remote stand-in's scripted states (each record a time step, a channel and one of its fields with its
// values: connection, device type, buttons, pointer and its validity, both accelerometers, the sticks and
// the horizon), and the client then runs its frames over them as the game does: the pad reads, the
// pointer filter and its presets, gestures and the twist, the key, axis, gesture and pointer events with
// the sample disc's bindings, the light gun's menu, calibration and grenade rolls, and the user command
// with the pointer's aim (dead zone, lookspring, terrain bias over the floor, turret, scope and vehicle
// models). The first four bytes pick the player's settings and what the player is doing: the filter
// preset, the light gun, the second player, gestures, the left hand, lean, nunchuk aiming, aiming down the
// sight, a turret or vehicle, the weapon and the frame length. Each run starts from the client as the
// level's first snapshot leaves it, with a fresh registry, command table, bindings and controller state.
#include "aim_assist/aim_assist.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "client/cl_bindings.h"
#include "client/cl_console.h"
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "fuzz/fuzz_cgame.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_floor.h"
#include "host/kpad/kpad_control.h"
#include "host/os/os_control.h"
#include "host/wpad/wpad_control.h"
#include "hud/cg_consolecmds.h"
#include "platform/dpd_filter.h"
#include "platform/gestures.h"
#include "platform/gpad.h"
#include "platform/input.h"
#include "platform/sys_services.h"
#include "platform/wii_aim.h"
#include "platform/wii_zapper.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int SETTINGS_BYTES = 4;
// The script's time is kept to a few seconds of play.
constexpr int MAX_SCRIPT_MS = 4000;
constexpr int MAX_FRAMES = 300;

FuzzCgRecords* g_records;
std::string g_buttonConfig;
std::string g_gestureConfig;

// The weapons the player may hold: none, a rifle, a scoped rifle and a grenade.
constexpr int WEAPON_COUNT = 4;
WeaponDef g_weapons[WEAPON_COUNT];
Material g_scopeOverlay;

std::string ReadDiscText(const char* name)
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().empty())
        __builtin_trap();
    return text.str();
}

void SetUpOnce()
{
    if (g_records)
        return;
    g_records = FuzzCg_Start();
    // The pointer's terrain scan traces the level: a floor.
    Com_InitHunkMemory();
    Fuzz_InstallFloorOnce();
    // The remotes' samples fall on the virtual clock, which moves only as the frames move it.
    OSHostSetVirtualClock(true);
    g_buttonConfig = ReadDiscText("button_config_sp_alpha.cfg");
    g_gestureConfig = ReadDiscText("gestures_default.cfg");
    static const char* const names[WEAPON_COUNT] = {"none", "rifle", "rifle_scoped", "grenade"};
    for (int i = 0; i < WEAPON_COUNT; ++i)
    {
        g_weapons[i].szInternalName = names[i];
        g_weapons[i].iAmmoIndex = i;
    }
    g_scopeOverlay.info.name = "scope_overlay";
    g_weapons[2].overlayMaterial = &g_scopeOverlay;
    g_weapons[3].inventoryType = WEAPINVENTORY_OFFHAND;
    g_weapons[3].offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
}

// The player's settings as the options menu and the profile leave them.
void ApplySettings(const uint8_t* s)
{
    Dvar_SetIntByName("curWiiFilterPreset", s[0] % NUM_FILTER_PRESETS);
    Dvar_SetBoolByName("wii_zapper_enabled", s[0] & 0x10);
    Dvar_SetBoolByName("wii_buddy_zapper_enabled", s[0] & 0x20);
    Dvar_SetBoolByName("wii_buddyActive", s[0] & 0x40);
    Dvar_SetBoolByName("wii_forceBuddyPointer", s[0] & 0x80);
    Dvar_SetIntByName("wii_zapper_menu_select_method", s[1] % 9);
    Dvar_SetBoolByName("wii_gesturesEnabled", !(s[1] & 0x10));
    Dvar_SetBoolByName("wii_southpaw", s[1] & 0x20);
    Dvar_SetBoolByName("wii_lean_enabled", s[1] & 0x40);
    Dvar_SetBoolByName("wii_nunchuk_aiming_enabled", s[1] & 0x80);
    Dvar_SetBoolByName("wii_sharpshooter", s[2] & 0x01);
    Dvar_SetBoolByName("wii_dynamicSensorRes", s[2] & 0x02);
    Dvar_SetBoolByName("wii_reverseGestures", s[2] & 0x04);
    Dvar_SetBoolByName("wii_zapper_calibrated", s[2] & 0x08);
}

// What the player is doing: aiming down the sight (part or all the way), on a turret or in a vehicle,
// and the weapon held.
void PlacePlayer(const uint8_t* s)
{
    cg_s* cg = g_records->arrays.cg.get();
    cg->time = 1000;
    cg->snap = &cg->activeSnapshots[0];
    cg->nextSnap = &cg->activeSnapshots[0];
    cg->refdef.tanHalfFovX = 0.75f;
    cg->refdef.tanHalfFovY = 0.5625f;
    playerState_s* ps = &cg->predictedPlayerState;
    static const float positions[4] = {0.0f, 0.0f, 0.5f, 1.0f};
    ps->fWeaponPosFrac = positions[(s[2] >> 4) & 3];
    static const int mounts[4] = {0, 0, 0x300, 0x4000};
    ps->eFlags = mounts[(s[2] >> 6) & 3];
    ps->weapon = s[3] % WEAPON_COUNT;
    ps->viewangles[0] = 10.0f;
    ps->viewangles[1] = 90.0f;
    ps->origin[2] = 1.0f;
    ps->viewHeightCurrent = 60.0f;
    ps->viewAngleClampRange[0] = 45.0f;
    ps->viewAngleClampRange[1] = 60.0f;
    cg->snap->ps = *ps;
    clients->snap.ps = *ps;
    clients->cgameMaxPitchSpeed = 1000.0f;
    clients->cgameMaxYawSpeed = 1000.0f;
    for (int i = 0; i < WEAPON_COUNT; ++i)
        bg_weaponDefs[i] = &g_weapons[i];
    bg_lastParsedWeaponIndex = WEAPON_COUNT - 1;
}

// The client as the level's first snapshot leaves it, its controls registered and bound, the pads started.
void StartClient(const uint8_t* settings)
{
    Cmd_Shutdown();
    Cmd_Init();
    FuzzCg_Reset(g_records);
    Dvar_AddCommands();
    Cbuf_Init();
    cmd_wait = 0;
    WPADHostReset();
    KPADHostResetScript();
    GPad_ResetForTest();
    DPD_ResetForTest();
    IN_ResetForTest();
    Gesture_ResetForTest();
    CL_ResetInputForTest();
    Wii_ZapperResetForTest();
    Wii_AimResetForTest();
    Sys_ShutdownEvents();
    clients = g_records->client.get();
    playerKeys[0] = {};
    CL_ResetClientPortMap();
    CL_MapControllerIndexToLocalClient(0, 0);
    cls.uiStarted = 1;
    Dvar_RegisterInt("cl_paused", 0, 0, 2, 0x40, "Pause the client");
    Dvar_RegisterFloat("cl_yawspeed", 140.0f, -1e9f, 1e9f, 0, "");
    Dvar_RegisterFloat("cl_pitchspeed", 140.0f, -1e9f, 1e9f, 0, "");
    Dvar_RegisterFloat("cl_anglespeedkey", 1.5f, 0.0f, 1e9f, 0, "");
    Dvar_RegisterBool("cl_bypassMouseInput", false, 0, "");
    Dvar_RegisterBool("cl_freelook", true, 0, "");
    Dvar_RegisterBool("wii_buddyActive", false, 0, "");
    Wii_ZapperRegisterDvars();
    CL_InitInput();
    CL_InitKeyCommands();
    CL_InitGamepadCommands();
    CL_InitGamepadAxisBindings();
    CL_InitGestureCommands();
    CG_InitConsoleCommands();
    IN_Init();
    ApplySettings(settings);
    // The front end read the pads for a while before play began, with the remote and its nunchuk in.
    cgArray->time = 0;
    for (int i = 0; i < 5; ++i)
    {
        OSHostAdvanceClock(OSMillisecondsToTicks(20));
        GPad_UpdateAll();
    }
    PlacePlayer(settings);
    Cbuf_ExecuteBuffer(0, 0, g_buttonConfig.c_str());
    Cbuf_ExecuteBuffer(0, 0, g_gestureConfig.c_str());
    // The level's view and its first snapshot set the aim assist up.
    ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 4.0f / 3.0f);
    AimAssist_Setup(0);
    frame_msec = 16;
    com_frameTime = Sys_Milliseconds();
    cls.frametime = 16;
}

int16_t S16(const uint8_t*& p, const uint8_t* end)
{
    uint16_t v = 0;
    for (int i = 0; i < 2; ++i)
        v = uint16_t(v << 8 | (p < end ? *p++ : 0));
    return int16_t(v);
}

// The script of the records: each a byte of time step (2 ms each), a byte of channel and field, and the
// field's values. Returns the time of the last record.
int WriteScript(const uint8_t* p, const uint8_t* end, std::string* script)
{
    static const char* const fields[] = {"connect", "type",  "hold",   "pos",    "valid",  "acc",
                                         "nacc",    "stick", "lstick", "rstick", "horizon"};
    int ms = 0;
    char line[160];
    script->clear();
    while (p + 2 <= end)
    {
        ms += 2 * *p++;
        if (ms > MAX_SCRIPT_MS)
            break;
        const int chan = *p & 3;
        const int field = (*p++ >> 2) % int(std::size(fields));
        int n = std::snprintf(line, sizeof(line), "%d %d %s", ms, chan, fields[field]);
        switch (field)
        {
        case 0:
            n += std::snprintf(line + n, sizeof(line) - n, " %d", p < end ? *p++ & 1 : 0);
            break;
        case 1:
            n += std::snprintf(line + n, sizeof(line) - n, " %d", p < end ? *p++ : 0);
            break;
        case 2:
        {
            const uint32_t hold = uint32_t(uint16_t(S16(p, end))) << 16 | uint16_t(S16(p, end));
            n += std::snprintf(line + n, sizeof(line) - n, " %x", hold);
            break;
        }
        case 4:
            n += std::snprintf(line + n, sizeof(line) - n, " %d", p < end ? int(int8_t(*p++)) : 0);
            break;
        case 5:
        case 6:
        {
            // In g, a few times what a swing gives.
            const float x = S16(p, end) / 4096.0f, y = S16(p, end) / 4096.0f, z = S16(p, end) / 4096.0f;
            n += std::snprintf(line + n, sizeof(line) - n, " %.9g %.9g %.9g", x, y, z);
            break;
        }
        default:
        {
            // The pointer a little past the screen at most, the sticks and horizon past their ends (the
            // stand-in holds them to its ranges).
            const float x = S16(p, end) / 8192.0f, y = S16(p, end) / 8192.0f;
            n += std::snprintf(line + n, sizeof(line) - n, " %.9g %.9g", x, y);
            break;
        }
        }
        script->append(line, size_t(n));
        script->push_back('\n');
    }
    return ms;
}

// One client frame: the clock moves, the pads are read into events, the events and the bound commands
// run, and the frame's user command is made.
void RunFrame(int msec)
{
    OSHostAdvanceClock(OSMillisecondsToTicks(msec));
    com_frameTime = Sys_Milliseconds();
    cls.frametime = msec;
    frame_msec = msec;
    clients->serverTime = com_frameTime;
    clients->snap.serverTime = com_frameTime;
    cgArray->time = com_frameTime;
    IN_Frame();
    Com_EventLoop();
    Cbuf_Execute(0, 0);
    CL_CreateNewCommands(0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < SETTINGS_BYTES)
        return 0;
    SetUpOnce();
    StartClient(data);
    static std::string script;
    const int lastMs = WriteScript(data + SETTINGS_BYTES, data + size, &script);
    std::string error;
    if (!KPADHostLoadScriptText(script.data(), script.size(), &error))
        __builtin_trap(); // every record is one the stand-in takes
    static const int frameLengths[4] = {16, 17, 20, 33};
    const int msec = frameLengths[data[3] >> 6];
    try
    {
        ComErrorSite site;
        for (int t = 0, frame = 0; t <= lastMs + 500 && frame < MAX_FRAMES; t += msec, ++frame)
            RunFrame(msec);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    IN_Shutdown();
    Key_Shutdown();
    Sys_ShutdownEvents();
    for (int i = 0; i < WEAPON_COUNT; ++i)
        bg_weaponDefs[i] = nullptr;
    bg_lastParsedWeaponIndex = 0;
    return 0;
}
