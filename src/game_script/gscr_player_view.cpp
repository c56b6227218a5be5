// Level-script builtins that act on what a player sees and feels: shell shock, depth of field, a view
// kick, tanning and wetness, light-visibility and aim-assist locks, sound blends and rumbles at a place.
// Everything is checked before any field is written.
#include "game_script/gscr_player_view.h"

#include "core/dvar.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game/g_events.h"
#include "game/g_local.h"
#include "game/g_misc.h"
#include "game_script/gscr_field_setters.h"
#include "game_script/gscr_platform.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "server/server.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{
// A script's request reaches the player in one of two ways: as fields written into the player or
// entity state, or as an event on a temporary entity. Builtins that touch ent->client fetch their
// entity with GetPlayerEntity; the others that act on an entity take any kind through GetEntity.
// Parameters are read by index, and a refused one raises a script error and returns, leaving the
// earlier view state in force. Events that belong to no place are raised at the world origin.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int MAX_SHELLSHOCK_MSEC = 60000;
constexpr int EF_LIGHTVIS_LOCKED = 0x400;

void ParamError(unsigned int index, const char* text)
{
    Scr_ParamError(index, text, SV);
}

void Error(const char* text)
{
    Scr_Error(SV, text, false);
}

const float kWorldOrigin[3] = {0.0f, 0.0f, 0.0f};

// Both rumble builtins come here and differ only in their usage text and event. The temporary
// entity's origin carries the place and the event parameter carries the rumble's index.
void RumbleOnPosition(const char* usage, int event)
{
    if (Scr_GetNumParam(SV) != 2)
    {
        ParamError(0, usage);
        return;
    }
    const char* name = Scr_GetString(0, SV);
    float pos[3];
    Scr_GetVector(1, pos, SV);
    // Index 0 stands for no rumble, so it is reported as an unknown name and no event is raised.
    const int index = G_RumbleIndex(name);
    if (!index)
    {
        char text[256];
        snprintf(text, sizeof(text), "unknown rumble name '%s'", name);
        ParamError(0, text);
        return;
    }
    G_TempEntity(pos, event)->s.eventParm = static_cast<uint16_t>(index);
}
} // namespace

void GScr_ShellShock(scr_entref_t entref)
{
    gentity_s* ent = GetPlayerEntity(entref);
    const unsigned int params = Scr_GetNumParam(SV);
    if (params < 2)
    {
        Error("USAGE: <player> shellshock(<shellshockname>, <duration>)\n");
        return;
    }
    // With this dvar on, the request is dropped without an error unless the script passes a
    // nonzero third parameter.
    if (vesmerCheat->current.enabled && !(params > 2 && Scr_GetInt(2, SV)))
        return;
    const char* name = Scr_GetString(0, SV);
    const float seconds = Scr_GetFloat(1, SV);
    // Rounds to the nearest millisecond: 0.0006 seconds gives 0.6, then 1.1 with the half added,
    // and so 1. A NaN stays NaN and fails the range test below.
    const float msecFloat = floorf(seconds * 1000.0f + 0.5f);
    // Outside the int range the conversion would be undefined; such a duration is refused all the same.
    const bool inRange = msecFloat >= 0.0f && msecFloat <= static_cast<float>(MAX_SHELLSHOCK_MSEC);
    if (!inRange)
    {
        char text[96];
        snprintf(text, sizeof(text), "duration %g should be >= 0 and <= 60", msecFloat * 0.001f);
        ParamError(1, text);
        return;
    }
    const int msec = static_cast<int>(msecFloat);
    playerState_s& ps = ent->client->ps;
    // A longer shock already stored wins over a shorter request. Whole durations are compared, not
    // the time left: with 5000 stored, a request for 2000 is dropped, while another for 5000
    // starts again from the current time.
    if (ps.shellshockDuration > msec)
        return;
    // Slot 0 is skipped because a shellshockIndex of 0 is what GScr_StopShellShock leaves for no
    // shock. The slot number found here is what the player state carries, so the name must already
    // be in a config string; case does not matter.
    for (int slot = 1; slot < MAX_SHELLSHOCKS; ++slot)
    {
        char configured[1024];
        SV_GetConfigstring(CS_SHELLSHOCKS + slot, configured, sizeof(configured));
        if (I_stricmp(configured, name))
            continue;
        ps.shellshockIndex = slot;
        ps.shellshockTime = level.time;
        ps.shellshockDuration = msec;
        ps.pm_flags |= PMF_SHELLSHOCKED;
        return;
    }
    char text[256];
    snprintf(text, sizeof(text), "shellshock '%s' was not precached\n", name);
    Error(text);
}

void GScr_StopShellShock(scr_entref_t entref)
{
    gentity_s* ent = GetPlayerEntity(entref);
    if (Scr_GetNumParam(SV))
    {
        Error("USAGE: <player> stopshellshock()\n");
        return;
    }
    playerState_s& ps = ent->client->ps;
    ps.shellshockIndex = 0;
    ps.shellshockTime = 0;
    ps.shellshockDuration = 0;
    // The flag is cleared together with the three fields, since GScr_ShellShock sets all four
    // together. The zero duration also lets the next request through, however short it is.
    ps.pm_flags &= ~PMF_SHELLSHOCKED;
}

void GScr_SetDepthOfField(scr_entref_t entref)
{
    gentity_s* ent = GetPlayerEntity(entref);
    if (Scr_GetNumParam(SV) != 6)
    {
        Error("Incorrect number of parameters\n");
        return;
    }
    float nearStart = Scr_GetFloat(0, SV);
    float nearEnd = Scr_GetFloat(1, SV);
    float farStart = Scr_GetFloat(2, SV);
    float farEnd = Scr_GetFloat(3, SV);
    const float nearBlur = Scr_GetFloat(4, SV);
    const float farBlur = Scr_GetFloat(5, SV);
    const char* const negative[] = {"near start must be >= 0", "near end must be >= 0",
                                    "far start must be >= 0", "far end must be >= 0"};
    const float distances[] = {nearStart, nearEnd, farStart, farEnd};
    for (unsigned int i = 0; i < 4; ++i)
    {
        if (distances[i] < 0.0f)
        {
            ParamError(i, negative[i]);
            return;
        }
    }
    if (nearBlur < 4.0f || nearBlur > 10.0f)
    {
        char text[64];
        snprintf(text, sizeof(text), "near blur should be between %g and %g", 4.0, 10.0);
        ParamError(4, text);
        return;
    }
    // The near blur is the upper limit for the far blur: with a near blur of 6, a far blur of 6
    // passes and 7 is refused. The near blur must therefore have passed its own check first.
    if (farBlur < 0.0f || farBlur > nearBlur)
    {
        char text[64];
        snprintf(text, sizeof(text), "far blur should be >= %g and <= near blur", 0.0);
        ParamError(5, text);
        return;
    }
    // An empty or reversed range turns the near blur off, stored as 0 to 0. This has to come
    // before the far check, which compares against nearEnd: once that is 0, no far start can
    // overlap it.
    if (nearStart >= nearEnd)
        nearStart = nearEnd = 0.0f;
    // The far range is turned off in the same way, also by a far blur of 0, and is then spared the
    // overlap check. With near end 200, far start 100 and far end 1000, a far blur of 2 is
    // refused, but a far blur of 0 is accepted and stores 0 to 0.
    if (farStart >= farEnd || farBlur == 0.0f)
    {
        farStart = farEnd = 0.0f;
    }
    else if (farStart < nearEnd)
    {
        ParamError(
            2, "far start must be >= near end, or far depth of field should be disabled with far start >= "
               "far end or far blur == 0");
        return;
    }
    playerState_s& ps = ent->client->ps;
    ps.dofNearStart = nearStart;
    ps.dofNearEnd = nearEnd;
    ps.dofFarStart = farStart;
    ps.dofFarEnd = farEnd;
    ps.dofNearBlur = nearBlur;
    ps.dofFarBlur = farBlur;
}

void GScr_SetViewModelDepthOfField(scr_entref_t entref)
{
    gentity_s* ent = GetPlayerEntity(entref);
    float start = Scr_GetFloat(0, SV);
    float end = Scr_GetFloat(1, SV);
    if (start < 0.0f)
    {
        ParamError(0, "start must be >= 0");
        return;
    }
    if (end < 0.0f)
    {
        ParamError(1, "end must be >= 0");
        return;
    }
    // As with the main view, a range without length means off and is stored as 0 to 0.
    if (start >= end)
        start = end = 0.0f;
    ent->client->ps.dofViewmodelStart = start;
    ent->client->ps.dofViewmodelEnd = end;
}

void GScr_ViewKick(scr_entref_t entref)
{
    gentity_s* ent = GetPlayerEntity(entref);
    if (Scr_GetNumParam(SV) != 2)
    {
        Error("USAGE: <player> viewkick <force 0-127> <source position>\n");
        return;
    }
    const int force = Scr_GetInt(0, SV);
    float source[3];
    Scr_GetVector(1, source, SV);
    // In 64 bits: a script's force times the maximum health could pass the int range.
    const long long kick = (static_cast<long long>(ent->maxHealth) * force + 50) / 100;
    if (kick < 0)
    {
        char text[64];
        snprintf(text, sizeof(text), "viewkick: damage %g < 0\n", static_cast<double>(force));
        Error(text);
        return;
    }
    ent->client->damage_blood = kick > INT32_MAX ? INT32_MAX : static_cast<int>(kick);
    // The vector points from the source to the player, so a source straight ahead gives a
    // direction that runs back towards the player.
    for (int i = 0; i < 3; ++i)
        ent->client->damage_from[i] = ent->r.currentOrigin[i] - source[i];
}

void GScr_StartTanning(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    // The event is not tied to a place, so the entity it concerns is named by number in
    // otherEntityNum.
    G_TempEntity(kWorldOrigin, EV_TANNING)->s.otherEntityNum = static_cast<uint16_t>(ent->s.number);
}

void GScr_SetWetness(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    // Nothing is sent, and no parameter is read, while client 0 is connected from another machine.
    if (GScr_RemoteClientCount())
        return;
    float wetness = Scr_GetFloat(0, SV);
    const int invert = Scr_GetInt(1, SV) >= 1 ? 1 : 0;
    // Written as a negated compare so that NaN also becomes 0; a plain "wetness < 0" would let it
    // through to the integer conversion below.
    if (!(wetness >= 0.0f))
        wetness = 0.0f;
    if (wetness > 1.0f)
        wetness = 1.0f;
    gentity_s* event = G_TempEntity(kWorldOrigin, EV_SETWETNESS);
    event->s.otherEntityNum = static_cast<uint16_t>(ent->s.number);
    // Amount and flag share one parameter: the low seven bits hold the wetness from 0 to 127 and
    // the value 128 marks invert. A wetness of 0.5 gives 63, or 191 with invert. The clamp above
    // is needed so that the amount never runs into the flag.
    event->s.eventParm = static_cast<uint16_t>(static_cast<int>(wetness * 127.0f) + invert * 128);
}

void GScr_LockLightVis(scr_entref_t entref)
{
    GetEntity(entref)->s.lerp.eFlags |= EF_LIGHTVIS_LOCKED;
}

void GScr_UnlockLightVis(scr_entref_t entref)
{
    GetEntity(entref)->s.lerp.eFlags &= ~EF_LIGHTVIS_LOCKED;
}

void GScr_EnableAimAssist(scr_entref_t entref)
{
    GetEntity(entref)->s.lerp.eFlags |= EF_AIM_ASSIST;
}

void GScr_DisableAimAssist(scr_entref_t entref)
{
    GetEntity(entref)->s.lerp.eFlags &= ~EF_AIM_ASSIST;
}

void GScr_SetSoundBlend(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (ent->s.eType != ET_SOUND_BLEND)
    {
        Error("Entity is not a sound_blend\n");
        return;
    }
    const uint16_t alias0 = G_SoundAliasIndexPermanent(Scr_GetString(0, SV));
    const uint16_t alias1 = G_SoundAliasIndexPermanent(Scr_GetString(1, SV));
    const float lerp = Scr_GetFloat(2, SV);
    // The range is tested in the positive and then negated, so that NaN is refused along with
    // values outside 0 to 1.
    if (!(lerp >= 0.0f && lerp <= 1.0f))
    {
        Error("Lerp must be between 0.0f and 1.0f\n");
        return;
    }
    G_SetSoundBlend(ent, alias0, alias1, lerp);
}

void GScr_PlayRumbleOnPosition()
{
    RumbleOnPosition("PlayRumbleOnPosition [rumble name] [pos]", EV_PLAY_RUMBLE_ON_POS);
}

void GScr_PlayRumbleLoopOnPosition()
{
    RumbleOnPosition("PlayRumbleLoopOnPosition [rumble name] [pos]", EV_PLAY_RUMBLELOOP_ON_POS);
}

void GScr_StopAllRumbles()
{
    G_TempEntity(kWorldOrigin, EV_STOP_ALL_RUMBLES)->s.eventParm = 0;
}
