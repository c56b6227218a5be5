// The sound system's life cycle: start-up with its console variables and the "snd_playLocal" command,
// the brackets of each client game and of a level restart, and shutdown.
#include "sound/snd_init.h"

#include "bgame/bg_public.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/telemetry.h"
#include "database/database.h"
#include "platform/sys_services.h"
#include "sound/snd_alias.h"
#include "sound/snd_cgame.h"
#include "sound/snd_driver.h"
#include "sound/snd_fader.h"
#include "sound/snd_local.h"
#include "sound/snd_pan.h"
#include "sound/snd_start.h"
#include "sound/snd_update.h"
#include "sound/sound.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
// Shorthand that keeps the table rows short. Rows that pass 0 or DVAR_COMMON_ARCHIVE instead, such
// as "snd_volume" and the menu volumes, do not carry this flag.
constexpr uint16_t CHEAT = DVAR_CHEAT;

// Filled in through the address held by its table row, so it is usable only after RegisterDvars.
// The value is in milliseconds.
const dvar_s* snd_levelFadeTime;
// Set by its own registration call after the table, because its list of names has to be built
// first.
const dvar_s* snd_speakerConfiguration;

// The null ends the list. A value is a position in it, so the default 0 in the table means "Off",
// and reordering the names changes what a stored number selects.
const char* s_draw3DNames[] = {"Off", "Targets", "Names", "Verbose", nullptr};

// In registration order, up to "snd_global_attenuation"; the speaker configuration and "snd_3DScale"
// follow once the configuration names are known. Descriptions are kept as players have always seen them.
// clang-format off
constexpr DvarTableRow s_sndDvars[] = {
    Dvar_BoolRow(nullptr, "snd_errorOnMissing", false, 0, "Cause a Com_Error if a sound file is missing."),
    Dvar_BoolRow(nullptr, "snd_reportSndAliasErrors", false, 0, "show missing alias errors."),
    Dvar_FloatRow(nullptr, "snd_volume", 1.0f, 0.0f, 1.0f, DVAR_COMMON_ARCHIVE, "Game sound master volume"),
    Dvar_FloatRow(nullptr, "snd_slaveFadeInTime", 0.15f, 0.0f, 5.0f, CHEAT, "the time in seconds for slave fade in"),
    Dvar_FloatRow(nullptr, "snd_slaveFadeOutTime", 0.25f, 0.0f, 5.0f, CHEAT, "the time in seconds for slave fade out"),
    Dvar_EnumRow(nullptr, "snd_draw3D", s_draw3DNames, 0, CHEAT, "Draw the position and info of world sounds"),
    Dvar_IntRow(&snd_levelFadeTime, "snd_levelFadeTime", 250, 0, 5000, CHEAT, "The amout of time in milliseconds for all audio to fade in at the start of a level"),
    Dvar_FloatRow(nullptr, "snd_cinematicVolumeScale", 0.85f, 0.0f, 1.0f, 0, "Scales the volume of Bink videos."),
    Dvar_BoolRow(nullptr, "snd_losOcclusion", true, CHEAT, "occlusion based off of LOS"),
    Dvar_FloatRow(nullptr, "snd_realDelay", 0.5f, 0.0f, 10.0f, CHEAT, "turn on 'realistic' sound delay"),
    Dvar_FloatRow(nullptr, "snd_distanceLpf", -30.0f, -60.0f, 0.0f, CHEAT, "max distance lpf level"),
    Dvar_FloatRow(nullptr, "snd_omnidirectionalPercentage", 0.0f, 0.0f, 1.0f, CHEAT, "Percentage of sound volume that is 'directionless'"),
    Dvar_FloatRow(nullptr, "snd_dopplerScale", 25.0f, -200.0f, 100.0f, CHEAT, "global doppler ratio"),
    Dvar_FloatRow(nullptr, "snd_dopplerRate", 2.75f, 0.01f, 20.0f, CHEAT, "global doppler lerp rate"),
    Dvar_FloatRow(nullptr, "snd_dlpf_max_distance", 3000.0f, 100.0f, 10000.0f, CHEAT, "max distance for distance lpf"),
    Dvar_FloatRow(nullptr, "snd_dlpf_min_distance", 800.0f, 100.0f, 10000.0f, CHEAT, "min distance for distance lpf"),
    Dvar_FloatRow(nullptr, "snd_occlusion_attenuation", -45.0f, -80.0f, 0.0f, CHEAT, "maxiumum occlusion attenuation"),
    Dvar_FloatRow(nullptr, "snd_occlusion_rate", 40.0f, 0.01f, 100.0f, CHEAT, "snd occlusion rate"),
    Dvar_FloatRow(nullptr, "snd_occlusion_cull_distance", 2000.0f, 0.0f, 10000.0f, CHEAT, "distance at which we don't do occlusion at start"),
    Dvar_FloatRow(nullptr, "snd_flux_separation", 0.3f, 0.0f, 1.0f, CHEAT, "separation of L/R flux elements, 0 none, 1 180 deg, not linear in angle"),
    Dvar_FloatRow(nullptr, "snd_playing_priority_boost", 10.0f, 0.0f, 100.0f, CHEAT, "priority penalty for new sounds"),
    Dvar_FloatRow(nullptr, "snd_water_occlusion_attenuation", -30.0f, -80.0f, 0.0f, CHEAT, "in water attenuation"),
    Dvar_FloatRow(nullptr, "snd_water_occlusion_distance", 60.0f, 1.0f, 10000.0f, CHEAT, "max distance from surface for water occlusion"),
    Dvar_FloatRow(nullptr, "snd_water_occlusion_minimum", -8.0f, -1000.0f, 1000.0f, CHEAT, "min distance from surface for water occlusion"),
    Dvar_FloatRow(nullptr, "snd_water_pitch_distance", 30.0f, 0.0f, 1000.0f, CHEAT, "max distance for underwater pitch changes"),
    Dvar_FloatRow(nullptr, "snd_water_pitch_amount", 0.9f, 0.0f, 2.0f, CHEAT, "pitch amount at max distance underwater"),
    Dvar_FloatRow(nullptr, "snd_water_omni_distance", 60.0f, 0.0f, 1000.0f, CHEAT, "max distance for undewater omni"),
    Dvar_FloatRow(nullptr, "snd_water_omni_amount", 0.5f, 0.0f, 1.0f, CHEAT, "omni amount at max distance underwater"),
    Dvar_BoolRow(nullptr, "snd_skip_muted_sounds", false, CHEAT, "skip muted sounds"),
    Dvar_FloatRow(nullptr, "snd_pitch_timescale", 0.0f, -2.0f, 2.0f, CHEAT, "pitch scalar by timescale"),
    Dvar_FloatRow(nullptr, "snd_menu_voice", 1.0f, 0.0f, 1.0f, 0, "options menu voice"),
    Dvar_FloatRow(nullptr, "snd_menu_music", 1.0f, 0.0f, 1.0f, 0, "options menu music"),
    Dvar_FloatRow(nullptr, "snd_menu_sfx", 1.0f, 0.0f, 1.0f, 0, "options menu sfx"),
    Dvar_FloatRow(nullptr, "snd_menu_master", 1.0f, 0.0f, 1.0f, 0, "options menu master"),
    Dvar_FloatRow(nullptr, "snd_isbig_distance", 1000.0f, 0.0f, 10000.0f, 0, "distance where isbig doesn't make a difference in occlusion"),
    Dvar_FloatRow(nullptr, "snd_global_attenuation", -8.0f, -60.0f, 0.0f, CHEAT, "global constant attenuation of all sounds"),
};
// clang-format on
static_assert(std::size(s_sndDvars) == 36);

// Called by SND_Init before its second disabled test, so the variables exist even when sound is
// off. The table goes first, then the two variables that depend on the speaker configurations or
// follow them.
void RegisterDvars()
{
    Dvar_RegisterTable(s_sndDvars);
    const unsigned int count = Snd_GetSpeakerConfigCount();
    static_assert(std::size(snd_speakerConfigurationStrings) == 32);
    // The loop stops one short of the array size to leave room for the closing null. With 5
    // configurations i ends at 5, and with 40 it ends at 31, so the last names are dropped rather
    // than written past the end.
    unsigned int i = 0;
    for (; i < count && i + 1 < std::size(snd_speakerConfigurationStrings); ++i)
        snd_speakerConfigurationStrings[i] = Snd_GetSpeakerConfig(i)->name;
    // i is one past the last name here. With no configurations this is slot 0 and the list is
    // empty.
    snd_speakerConfigurationStrings[i] = nullptr;
    // Names were copied in index order, so the integer value of this variable is also the
    // configuration index that SND_Init passes on. Skipping or sorting names in the loop above
    // would break that match.
    snd_speakerConfiguration = Dvar_RegisterEnum("snd_speakerConfiguration", snd_speakerConfigurationStrings,
                                                 0, DVAR_LATCH, "Speaker configuration");
    Dvar_RegisterFloat("snd_3DScale", 1.0f, -1000.0f, 1000.0f, 0,
                       "Scales the distance factor for 3D sound falloff.");
}

// The resets every client game's start and end makes, as start-up does.
void ResetClientGameSounds()
{
    Snd_WhizbyReset();
    Snd_AutoSimReset();
    Snd_WaterInit();
}
} // namespace

const char* snd_speakerConfigurationStrings[32];
cmd_function_s SND_PlayLocal_f_VAR;

// The order matters: data pointers come first because the reverb and effect lookups read them,
// then the variables, then the driver, and last the state that needs bus data. A return on the way
// leaves the later steps undone, including the console command.
void SND_Init()
{
    Com_ResetListCache();
    if (!SND_Disabled())
    {
        Com_Printf(CON_CHANNEL_SOUND, "\n------- sound system initialization -------\n");
        // The globals stay owned by the asset database, and g_snd and the lookups only keep
        // pointers to them. SND_Shutdown drops both.
        g_snd.global_constants =
            DB_FindXAssetHeader(ASSET_TYPE_SNDDRIVER_GLOBALS, "singleton", true, -1).sndDriverGlobals;
        // Has to come before the first lookup: the reverb and master effect searches read the data
        // set here.
        SND_SetDriverGlobals(g_snd.global_constants);
        // A missing default patch is reported but does not stop start-up.
        if (!SND_GetReverbPatch("default"))
            Com_PrintError(CON_CHANNEL_SOUND, "ERROR: Default reverb patch was not defined\n");
        memset(g_snd.channelAliasHash, 0, sizeof(g_snd.channelAliasHash));
    }
    RegisterDvars();
    if (SND_Disabled())
        return;
    // The latched setting is read once: a change is heard from the next start.
    Snd_SetCurrentSpeakerConfig(static_cast<unsigned int>(Dvar_IntValue(snd_speakerConfiguration)));

    // Slot 0 starts as the effect in force, fully dry and with no wet part. Levels equal their
    // goals and the rates are 0, so nothing moves until another effect is set. SND_GetDryLevel
    // multiplies by drylevel and SND_GetWetLevel by wetlevel, so dry sound passes unchanged and
    // reverb is silent.
    snd_enveffect* effect = &g_snd.envEffects[0];
    g_snd.effect = effect;
    effect->reverb = SND_GetReverbPatch("default");
    effect->drylevel = effect->drygoal = 1.0f;
    effect->dryrate = 0.0f;
    effect->wetlevel = effect->wetgoal = effect->wetrate = 0.0f;
    effect->active = true;
    g_snd.pauseWhenSilent = false;
    g_snd.forcePause = 0;
    g_snd.amplifier.listener = &g_snd.listeners[1];

    // When the driver fails, the variables and the environment effect are already set, but buses,
    // faders and the command are not.
    if (!SND_InitDriver())
        return;

    if (g_snd.global_constants)
    {
        // The bus entries point into the sound data instead of copying it, so they hold only as
        // long as that data stays loaded. Without data the info pointers are not set here, which
        // is why the level code tests them before use.
        for (int i = 0; i < SND_MAX_DATA_BUSES; ++i)
            g_snd.buses[i].info = &g_snd.global_constants->buses[i];
        BG_RegisterShockVolumeDvars();
    }
    const int busCount = SND_GetBusCount();
    for (int i = 0; i < busCount; ++i)
    {
        snd_fader& fader = g_snd.buses[i].scriptAttenuation;
        // set_value moves value and goal together, so the fader rests at 1. The rate of 2 per
        // second applies to later goals: a script fade from 1 to 0 takes half a second.
        fader.set_value(1.0f);
        fader.set_rate(2.0f);
        // Remembers the index of the bus by this name. If several matched, the last would win.
        if (!I_stricmp(g_snd.buses[i].info->name, "voice"))
            g_snd.voice_bus = i;
    }

    g_snd.playbackIdCounter = 1;
    // The master fader starts fully up. At 1 per second, a later fade between 0 and 1 takes one
    // second.
    g_snd.volume.set_value(1.0f);
    g_snd.volume.set_rate(1.0f);

    // Readers reach bus volumes through this pointer and treat null as no scaling, so it has to
    // name a group before per-bus volumes count.
    g_snd.busVol = &g_snd.busVolGroups[0];
    for (int i = 0; i < busCount; ++i)
        g_snd.busVol->busVol[i] = {1.0f, 1.0f, 0.0f};
    g_snd.busVol->active = true;

    g_snd.masterEffect = SND_GetMasterEffect("default");
    // Both clocks start from one reading, so they agree at the outset.
    g_snd.time = g_snd.looptime = Sys_Milliseconds();
    // At 0 the slave fader has no effect: the factor in SND_GetDryLevel becomes 1 whatever the
    // alias's slave percentage.
    g_snd.slave.set_value(0.0f);
    g_snd.slave.set_rate(0.01f);

    SND_ResetPauseSettingsToDefaults();
    g_sndPhysics.count = 0;
    // Added only once the driver is up, since the command plays a sound. SND_Shutdown removes it
    // again.
    Cmd_AddCommandInternal("snd_playLocal", SND_PlayLocal_f, &SND_PlayLocal_f_VAR);
    ResetClientGameSounds();
    Com_Printf(CON_CHANNEL_SOUND, "------- sound system successfully initialized -------\n");
}

void SND_ErrorCleanup() {}

void SND_ShutdownChannels()
{
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
        SND_StopChannel(i);
}

// The initialized flag lives in g_snd and is cleared with it, so a second call returns at once.
void SND_Shutdown()
{
    if (SND_Disabled() || !g_snd.Initialized2d)
        return;
    // Channels are stopped while the driver still runs, because stopping goes through it. Clearing
    // g_snd has to wait until both are done, as it wipes the state they work on.
    SND_ShutdownChannels();
    SND_ShutdownDriver();
    Cmd_RemoveCommand("snd_playLocal");
    // Also drops every pointer g_snd held into the sound data: bus info, effect patches and the
    // master effect.
    memset(static_cast<void*>(&g_snd), 0, sizeof(g_snd));
    // The sound data lives in a zone that may go before the next start.
    SND_SetDriverGlobals(nullptr);
}

// Starts a client game from silence: old sounds are stopped before the bus levels are set to 0 and
// their rise begins.
void SND_CgInit()
{
    SND_StopSounds(SND_STOP_ALL);
    SND_ResetPauseSettingsToDefaults();
    // Every bus rises from silence to its goal over the level fade time.
    int fadeMsec = Dvar_IntValue(snd_levelFadeTime);
    // Keeps the division below from dividing by zero. A setting of 0 then means the whole rise
    // takes one millisecond.
    if (fadeMsec == 0)
        fadeMsec = 1;
    const int busCount = SND_GetBusCount();
    for (int i = 0; i < busCount; ++i)
    {
        if (g_snd.busVol)
        {
            // The goal is kept and only the level is dropped, so the rate is per millisecond: a
            // goal of 1 over 250 ms gives 0.004. A bus whose goal is 0 gets rate 0 and stays
            // silent.
            snd_volume_info_t& vol = g_snd.busVol->busVol[i];
            vol.volume = 0.0f;
            vol.goalrate = vol.goalvolume / static_cast<float>(fadeMsec);
        }
        // Any script attenuation left from the previous game is undone at once, whereas
        // SND_CgShutdown lets it glide back.
        snd_fader& fader = g_snd.buses[i].scriptAttenuation;
        fader.set_value(1.0f);
        fader.set_rate(2.0f);
    }
    Com_ResetListCache();
    ResetClientGameSounds();
    SND_FadeIn();
}

// Leaves the sound system running between levels. Only game and client-game channels are stopped,
// and script, bus and effect state goes back to the defaults of SND_Init.
void SND_CgShutdown()
{
    if (!g_snd.Initialized2d)
        return;
    Com_ResetListCache();
    SND_FadeIn();
    SND_ResetPauseSettingsToDefaults();
    ResetClientGameSounds();
    // The menus' own sounds play on across the end of a level.
    for (int i = 0; i < SND_MAX_CHANNELS; ++i)
    {
        const snd_alias_system_t system = g_snd.chaninfo[i].system;
        if (SND_IsChannelBusy(i) && (system == SASYS_CGAME || system == SASYS_GAME))
            SND_StopChannel(i);
    }
    SND_Update();
    const int busCount = SND_GetBusCount();
    for (int i = 0; i < busCount; ++i)
    {
        snd_fader& fader = g_snd.buses[i].scriptAttenuation;
        // The rate is set before the goal because set_goal jumps when the rate is exactly 0. With
        // 2 per second, a bus at 0.4 is back at 1 after 0.3 seconds.
        fader.set_rate(2.0f);
        fader.set_goal(1.0f);
    }
    // Goes back to the group that SND_Init selected, whichever one the level left in use.
    g_snd.busVol = &g_snd.busVolGroups[0];
    Blackbox_HighWaterMarkReset(SND_HIGHWATER_BUSY_CHANNELS);
    g_snd.visionsetMasterEffect = {};
    g_snd.masterEffect = SND_GetMasterEffect("default");
}

// The end bracket has to run before the start bracket: SND_CgInit sets the bus levels to 0 and
// plans their rise, and the resets of the shutdown belong to the old game.
void SND_MapRestart()
{
    SND_CgShutdown();
    SND_Update();
    SND_CgInit();
}

// Both angles are negated because engine angles count yaw to the left and pitch downward. Positive
// input therefore means right and up. With the listener facing yaw 0, a yaw of 90 and a distance
// of 100 give a point 100 units to the right, at origin y minus 100.
void RelativeToListener(const snd_listener* listener, float yaw, float pitch, float dist, float* result)
{
    float angles[3] = {-pitch, -yaw, 0.0f};
    float listenerAngles[3];
    AxisToAngles(listener->orient.axis, listenerAngles);
    // Only the yaw entry is added. A listener facing 90 with a yaw argument of 30 gives 60.
    angles[1] += listenerAngles[1];
    float forward[3];
    AngleVectors(angles, forward, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
        result[i] = listener->orient.origin[i] + forward[i] * dist;
}

void SND_PlayLocal_f()
{
    const int argc = Cmd_Argc();
    // The count includes the command's own name, so 2 to 5 means an alias and up to three numbers.
    if (argc < 2 || argc > 5)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <sndalias> [<dist> <yaw> <pitch>]\n", Cmd_Argv(0));
        return;
    }
    float dist = 100.0f, yaw = 0.0f, pitch = 0.0f;
    // Each number is read only if it was typed, and the others keep their defaults. "snd_playLocal
    // x 200 90" gives distance 200, yaw 90 and pitch 0. Text that is no number reads as 0, so a
    // bad distance puts the sound at the listener, not at 100.
    if (argc == 5)
        pitch = static_cast<float>(atof(Cmd_Argv(4)));
    if (argc >= 4)
        yaw = static_cast<float>(atof(Cmd_Argv(3)));
    if (argc >= 3)
        dist = static_cast<float>(atof(Cmd_Argv(2)));

    const char* name = Cmd_Argv(1);
    const snd_alias_t* alias = Com_PickSoundAlias(name, 0);
    if (!alias)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Couldn't find sound alias \"%s\".\n", name);
        return;
    }
    float org[3];
    RelativeToListener(&g_snd.listeners[0], yaw, pitch, dist, org);
    // Zeroed and marked invalid, so the new sound starts without any earlier occlusion result.
    snd_occlusion_start_cache ocache{};
    ocache.valid = false;
    // Played under the client game's system, so SND_CgShutdown stops it with the level's other
    // sounds.
    SND_PlaySoundAlias_Internal(alias, alias, 0.0f, 1.0f, SndEntHandle{0}, org, nullptr, 0, 0, false, true,
                                SASYS_CGAME, nullptr, &ocache);
}
