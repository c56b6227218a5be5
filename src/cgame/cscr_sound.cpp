// The client scripts' sound builtins: looping sounds on client-only entities, one-shot sounds at a point
// or on the local player, the control of a running playback by its number, the script side of the
// sound buses, and the environment reverb of its two priorities.
#include "cgame/cscr_builtins.h"

#include "cgame/cg_ents.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmd_services.h"
#include "cgame/cscr_entity.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "sound/snd_ent_handle.h"
#include "sound/snd_script.h"
#include "sound/sound.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
// A sound played at a point belongs to the world.
constexpr int ENTITYNUM_WORLD_SOUND = 1022;
// Loop-sound fades, in seconds.
constexpr float MAX_LOOP_FADE_SECONDS = 32.0f;
// The same 32 second limit in milliseconds. It stays below 32767, so a checked fade fits the
// 16-bit fadeTime with either sign.
constexpr float MAX_LOOP_FADE_MSEC = 32000.0f;
// The priorities start at 1 because ReverbPriority returns 0 for a failure.
constexpr int REVERB_PRIORITY_LEVEL = 1;
constexpr int REVERB_PRIORITY_SHELLSHOCK = 2;

// False after raising the builtin's count error, on argument 0.
bool TakesParams(unsigned int count, const char* error)
{
    // On false the builtin does nothing more, so a wrong count pushes no result.
    if (Scr_GetNumParam(CL) == count)
        return true;
    Scr_ParamError(0, error, CL);
    return false;
}

// The format must hold exactly one floating-point conversion, for seconds. Text past 127
// characters is cut off.
void FadeError(unsigned int index, const char* format, float seconds)
{
    char text[128];
    std::snprintf(text, sizeof(text), format, static_cast<double>(seconds));
    Scr_ParamError(index, text, CL);
}

// The priority of a reverb priority name; 0 after raising the error.
int ReverbPriority(const char* name)
{
    if (!I_stricmp(name, "snd_enveffectsprio_level"))
        return REVERB_PRIORITY_LEVEL;
    if (!I_stricmp(name, "snd_enveffectsprio_shellshock"))
        return REVERB_PRIORITY_SHELLSHOCK;
    Scr_Error(CL, "priority must be 'snd_enveffectsprio_level' or 'snd_enveffectsprio_shellshock'\n", false);
    return 0;
}

// Seconds to whole milliseconds, rounded, and no fade below 0; a fade past the int range holds its end.
int ReverbFadeMsec(float seconds)
{
    const float msec = std::floor(seconds * 1000.0f + 0.5f);
    // The negated test sends NaN to 0 along with negative times.
    if (!(msec > 0.0f))
        return 0;
    // 2147483520 is the largest float below 2 to the power 31, so everything under it fits the
    // cast. 0.25 s gives 250.
    return msec >= 2147483520.0f ? INT_MAX : static_cast<int>(msec);
}

bool ErrorOnMissingAlias()
{
    // The dvar is looked up first, so it is read only if it exists; without it, missing aliases
    // raise no error.
    return Dvar_FindVar("snd_errorOnMissing") && Dvar_GetBool("snd_errorOnMissing");
}
} // namespace

// ---- looping sounds on client-only entities ---------------------------------------------------------------

void CScr_PlayLoopSound()
{
    int localClientNum;
    int slot;
    fake_centity_s* fake = CScr_ReadFakeEntityParams(0, 1, &localClientNum, &slot);
    const char* alias = Scr_GetString(2, CL);
    // An unknown alias is refused only while the dvar is on. Otherwise the name is still stored on
    // the entity and the call goes on.
    if (!Com_FindSoundAlias(alias) && ErrorOnMissingAlias())
    {
        char text[128];
        std::snprintf(text, sizeof(text), "unknown sound alias '%s'", alias);
        Scr_ParamError(2, text, CL);
        return;
    }
    // The fade is checked before the entity takes the alias, so a refused fade leaves nothing playing.
    float fade = 0.0f;
    if (Scr_GetNumParam(CL) > 3)
    {
        fade = Scr_GetFloat(3, CL);
        // Both 0 and 32 are accepted. The negated range test also refuses NaN, which must not
        // reach the integer cast below.
        if (!(fade >= 0.0f && fade <= MAX_LOOP_FADE_SECONDS))
        {
            FadeError(3, "playloopsound: invalid fade value %f. it must be between 0 and 32 seconds.", fade);
            return;
        }
    }
    // The entity keeps its own copy of the name, cut to its buffer if too long, and that copy is
    // what starts the loop below.
    I_strncpyz(fake->soundAlias, alias, sizeof(fake->soundAlias));
    // Client-only entities are numbered after the ordinary ones, so slot 3 becomes CG_MAX_ENTITIES
    // + 3.
    fake->cent.nextState.number = CG_MAX_ENTITIES + slot;
    fake->cent.nextState.loopSound.fadeTime = static_cast<int16_t>(fade * 1000.0f);
    Scr_AddInt(CG_AddFakeEntityLoopSoundByName(localClientNum, &fake->cent, fake->soundAlias), CL);
}

void CScr_StopLoopSound()
{
    int localClientNum;
    int slot;
    fake_centity_s* fake = CScr_ReadFakeEntityParams(0, 1, &localClientNum, &slot);
    // The fade counts only when there are exactly three arguments; otherwise it is 0, which passes
    // the check below and stops the loop at once.
    const bool fadeGiven = Scr_GetNumParam(CL) == 3;
    const float seconds = fadeGiven ? Scr_GetFloat(2, CL) : 0.0f;
    const float fadeMsec = seconds * 1000.0f;
    if (!(fadeMsec >= 0.0f && fadeMsec <= MAX_LOOP_FADE_MSEC))
    {
        FadeError(2, "stoploopsound: invalid fade value %f. it must be between 0 and 32 seconds.", seconds);
        return;
    }
    // With a fade the alias stays on the entity and only the time changes, because the sound must
    // still be known while it dies away: 2 s is stored as -2000.
    if (fadeGiven && fadeMsec != 0.0f)
    {
        // The client's loop-sound code fades a negative time out.
        fake->cent.nextState.loopSound.fadeTime = static_cast<int16_t>(-static_cast<int>(fadeMsec));
        return;
    }
    // Without a fade both the name and the alias pointer are cleared, so neither still refers to
    // the old sound.
    fake->soundAlias[0] = '\0';
    fake->soundAliasPtr = nullptr;
}

// ---- one-shot sounds and playbacks
// --------------------------------------------------------------------------

void CScr_PlaySound()
{
    const int localClientNum = CScr_ReadLocalClientParam(0);
    const char* alias = Scr_GetString(1, CL);
    float origin[3];
    Scr_GetVector(2, origin, CL);
    // The sound is tied to the world's entity number and the given point, so it follows no entity.
    // The value returned by the call is handed to the script.
    Scr_AddInt(CG_PlaySoundAliasByName(localClientNum, ENTITYNUM_WORLD_SOUND, origin, alias), CL);
}

void CScr_PlayLocalSound()
{
    const int localClientNum = CScr_ReadLocalClientParam(0);
    Scr_AddInt(CG_PlayClientSoundAliasByName(localClientNum, Scr_GetString(1, CL)), CL);
}

void CScr_StopLocalSound()
{
    const int localClientNum = CScr_ReadLocalClientParam(0);
    // Works by alias name and pushes no result, unlike CScr_StopSound, which takes a playback
    // number.
    CG_StopClientSoundAliasByName(localClientNum, Scr_GetString(1, CL));
}

void CScr_SoundPlaying()
{
    if (TakesParams(1, "soundplaying takes one parameter."))
        Scr_AddBool(SND_IsPlaying(Scr_GetInt(0, CL)), CL);
}

void CScr_SetSoundVolume()
{
    if (TakesParams(2, "setsoundvolume takes two parameters."))
        SND_SetPlaybackAttenuation(Scr_GetInt(0, CL), Scr_GetFloat(1, CL));
}

void CScr_GetSoundVolume()
{
    if (TakesParams(1, "getsoundvolume takes one parameters."))
        Scr_AddFloat(SND_GetPlaybackAttenuation(Scr_GetInt(0, CL)), CL);
}

void CScr_SetSoundPitch()
{
    if (TakesParams(2, "setsoundpitch takes two parameters."))
        SND_SetPlaybackPitch(Scr_GetInt(0, CL), Scr_GetFloat(1, CL));
}

void CScr_SetSoundVolumeRate()
{
    if (TakesParams(2, "setsoundvolumerate takes two parameters."))
        SND_SetPlaybackAttenuationRate(Scr_GetInt(0, CL), Scr_GetFloat(1, CL));
}

void CScr_SetSoundPitchRate()
{
    if (TakesParams(2, "setsoundpitchrate takes two parameters."))
        SND_SetPlaybackPitchRate(Scr_GetInt(0, CL), Scr_GetFloat(1, CL));
}

void CScr_StopSound()
{
    if (TakesParams(1, "stopsound takes one parameter."))
        SND_StopPlayback(Scr_GetInt(0, CL));
}

void CScr_GetPlaybackTime()
{
    if (TakesParams(1, "getplaybacktime takes a playback id."))
        Scr_AddInt(SND_GetPlaybackTime(Scr_GetInt(0, CL)), CL);
}

void CScr_GetKnownLength()
{
    if (!TakesParams(1, "GetKnownLength takes a playback id."))
        return;
    int msec = 0;
    // When the length is not known the result is set to 0, whatever the call may have left in
    // msec, so a script sees 0 for an unknown length.
    if (!SND_GetKnownLength(Scr_GetInt(0, CL), &msec))
        msec = 0;
    Scr_AddInt(msec, CL);
}

// ---- buses ------------------------------------------------------------------------------------------------

void CScr_SetBusVolume()
{
    if (TakesParams(2, "SetBusVolume takes two parameters."))
        SND_SetBusScriptAttenuation(Scr_GetString(0, CL), Scr_GetFloat(1, CL));
}

void CScr_SetBusFadeTime()
{
    if (TakesParams(1, "SetBusFadeTime takes one parameters."))
        SND_SetBusScriptFadeTime(Scr_GetFloat(0, CL));
}

void CScr_GetBusName()
{
    if (!TakesParams(1, "GetBusName takes one parameters."))
        return;
    // The index reaches the sound system's bus table: one past its buses names none.
    const int bus = Scr_GetInt(0, CL);
    // Valid indices run from 0 to the count less one: with 8 buses, 7 is accepted and 8 is
    // refused.
    if (bus < 0 || bus >= SND_GetBusCount())
    {
        char text[64];
        std::snprintf(text, sizeof(text), "invalid bus index %d", bus);
        Scr_ParamError(0, text, CL);
        return;
    }
    Scr_AddString(SND_GetBusName(bus), CL);
}

void CScr_GetBusCount()
{
    if (TakesParams(0, "GetBusCount takes no parameters."))
        Scr_AddInt(SND_GetBusCount(), CL);
}

// ---- reverb -----------------------------------------------------------------------------------------------

void CScr_SetReverb()
{
    const unsigned int count = Scr_GetNumParam(CL);
    // Priority and room are required; dry, wet and fade are optional, in that order, so a later
    // one cannot be given without those before it.
    if (count < 2 || count > 5)
    {
        Scr_Error(CL, "Incorrect number of parameters\n", false);
        return;
    }
    // A call with only the two required arguments uses these defaults: full dry level, half wet
    // level and no fade.
    float dry = 1.0f;
    float wet = 0.5f;
    float fade = 0.0f;
    if (count > 2)
        dry = Scr_GetFloat(2, CL);
    if (count > 3)
        wet = Scr_GetFloat(3, CL);
    if (count > 4)
        fade = Scr_GetFloat(4, CL);
    const char* room = Scr_GetString(1, CL);
    const int priority = ReverbPriority(Scr_GetString(0, CL));
    // ReverbPriority has already raised the error, so the builtin only has to leave the reverb as
    // it was.
    if (!priority)
        return;
    // The fade is converted only here, from seconds to milliseconds: 0.5 is passed as 500.
    SND_SetEnvironmentEffects(priority, room, dry, wet, ReverbFadeMsec(fade));
}

void CScr_DeactivateReverb()
{
    const unsigned int count = Scr_GetNumParam(CL);
    if (count != 1 && count != 2)
    {
        Scr_Error(CL, "Incorrect number of params.", false);
        return;
    }
    // Without a second argument the fade is 0 ms.
    const float fade = count == 2 ? Scr_GetFloat(1, CL) : 0.0f;
    const int priority = ReverbPriority(Scr_GetString(0, CL));
    if (!priority)
        return;
    // Only the named priority is passed on, so the script must name the same one it gave to
    // CScr_SetReverb.
    SND_DeactivateEnvironmentEffects(priority, ReverbFadeMsec(fade));
}
