// The level scripts' sound builtins. Alias names reach the client only as configuration-string indexes,
// so a name never becomes a path or a command here; the one free text sent, the music alias, is checked
// against the command syntax before it is sent.
#include "game_script/gscr_sound.h"

#include "bgame/bg_public.h"
#include "core/com_names.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game/g_events.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "game/g_sound_wait.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "sound/sound.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int SVF_MOVER_SOUND_MARK = 0x1;
constexpr int EF_MOVER_SOUND = 0x10;
constexpr int EF_NO_EQ = 0x200000;
constexpr int SVF_BROADCAST = 0x8;
// Keeps a loop fade inside the 16-bit loopSound.fadeTime: 32 seconds is 32000 ms, below the
// int16_t limit of 32767, while 33 seconds would no longer fit. The negated value used for
// stopping fits as well.
constexpr float MAX_LOOP_FADE_SECONDS = 32.0f;

// The class is tested first because entnum is an index into g_entities only for references of
// class CLASS_NUM_ENTITY; for another class the same number would pick an unrelated entity.
gentity_s* SoundEntity(scr_entref_t entref)
{
    if (entref.classnum != CLASS_NUM_ENTITY)
    {
        Scr_ObjectError("not an entity", SV);
        return nullptr;
    }
    return &g_entities[entref.entnum];
}

// The alias name of the parameter; a missing alias is an error only while the sound system asks for it.
const char* CheckedAlias(unsigned int index)
{
    // The alias is looked up first, so the dvar matters only for an unknown name. Dvar_FindVar
    // guards the read of a dvar that may not be registered. With the dvar absent or off, an
    // unknown name is returned like a known one.
    const char* name = Scr_GetString(index, SV);
    if (!Com_FindSoundAlias(name) && Dvar_FindVar("snd_errorOnMissing") && Dvar_GetBool("snd_errorOnMissing"))
    {
        char text[1100];
        std::snprintf(text, sizeof(text), "unknown sound alias '%s'", name);
        Scr_ParamError(index, text, SV);
    }
    return name;
}

// Seconds to milliseconds, rounded to the nearest.
int RoundedMsec(float seconds)
{
    // Adding 0.5 before floorf rounds halves upward: 0.0625 s is 62.5 ms and becomes 63. A tiny
    // negative time such as -0.0004 s becomes 0 and so passes the callers' test for fade < 0. The
    // clamp is needed because converting a float outside the int range is undefined.
    return Q_ClampedInt(floorf(seconds * 1000.0f + 0.5f));
}

void SendToAll(const char* text)
{
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, text);
}

// A name placed in a command line must not end the command, add one or split into more words.
bool IsCommandSafeName(const char* name)
{
    return Com_IsSafeName(name, COM_NAME_PLAIN);
}

// Publishes the ambient state as an info string holding the absolute end time of the fade, not its
// length. At level.time 10000 with a fade of 500, alias "wind" gives n\wind\t\10500, and a null
// alias gives only t\10500, which is how a stop is expressed. Callers must have checked the alias,
// since it is written between the separators unescaped.
void SetAmbient(const char* alias, int fadeMsec)
{
    char text[1100];
    // A fade too long for the clock ends at its last reading.
    const int end = Q_ClampedSum(level.time, fadeMsec);
    if (alias)
        std::snprintf(text, sizeof(text), "n\\%s\\t\\%i", alias, end);
    else
        std::snprintf(text, sizeof(text), "t\\%i", end);
    // A configuration string is kept by the server, so a client that connects later also receives
    // the current ambient state; a command sent once would miss it.
    SV_SetConfigstring(CS_AMBIENT, text);
}
} // namespace

// Shared body of the two play commands, which differ only in the event pair they pass: one event
// for a plain play, the other for a play with a notify. Script parameters are alias, optional
// notify string and optional stoppable flag.
void ParsePlaySoundCmd(scr_entref_t entref, int event, int notifyEvent)
{
    gentity_s* ent = SoundEntity(entref);
    const unsigned short index = G_SoundAliasIndexTransient(CheckedAlias(0));
    // The mark is a one-shot request: on a script mover it is turned into the entity-state flag by
    // the next sound played here, then cleared whatever the entity type. The loop and stop
    // commands clear it too, but without setting EF_MOVER_SOUND.
    if (ent->s.eType == ET_SCRIPTMOVER && (ent->r.svFlags & SVF_MOVER_SOUND_MARK))
        ent->s.lerp.eFlags |= EF_MOVER_SOUND;
    ent->r.svFlags &= ~SVF_MOVER_SOUND_MARK;
    // A notify of 0 stands for no notify string, which is what a call with the alias alone passes
    // on.
    unsigned int notify = 0;
    int stoppable = 0;
    switch (Scr_GetNumParam(SV))
    {
    case 1:
        break;
    case 2:
        notify = Scr_GetConstString(1, SV);
        break;
    case 3:
        notify = Scr_GetConstString(1, SV);
        stoppable = Scr_GetInt(2, SV);
        break;
    default:
        Scr_Error(SV, "Sound Error", false);
        return;
    }
    G_PlaySoundAliasWithNotify(ent, index, notify, stoppable, event, notifyEvent);
}

void ScrCmd_PlaySound(scr_entref_t entref)
{
    ParsePlaySoundCmd(entref, EV_SOUND_ALIAS, EV_SOUND_ALIAS_NOTIFY);
}

void ScrCmd_PlaySoundAsMaster(scr_entref_t entref)
{
    ParsePlaySoundCmd(entref, EV_SOUND_ALIAS_AS_MASTER, EV_SOUND_ALIAS_NOTIFY_AS_MASTER);
}

void ScrCmd_PlayLoopSound(scr_entref_t entref)
{
    gentity_s* ent = SoundEntity(entref);
    const char* alias = CheckedAlias(0);
    ent->r.svFlags &= ~SVF_MOVER_SOUND_MARK;
    ent->s.loopSound.soundAlias = G_SoundAliasIndexPermanent(alias);
    int fadeTime = 0;
    if (Scr_GetNumParam(SV) == 2)
    {
        const float fade = Scr_GetFloat(1, SV);
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too.
        if (!(fade >= 0.0f && fade <= MAX_LOOP_FADE_SECONDS))
        {
            char text[128];
            std::snprintf(text, sizeof(text),
                          "playloopsound: invalid fade value %f. it must be between 0 and 32 seconds.", fade);
            Scr_ParamError(1, text, SV);
        }
        fadeTime = static_cast<int>(fade * 1000.0f);
    }
    ent->s.loopSound.fadeTime = static_cast<int16_t>(fadeTime);
}

// Without parameters the loop is removed at once by clearing both fields. With a fade time the
// alias stays set and the time is stored negated, so the sign tells a fade-out from the fade-in of
// ScrCmd_PlayLoopSound: 2.5 seconds is stored as -2500.
void ScrCmd_StopLoopSound(scr_entref_t entref)
{
    gentity_s* ent = SoundEntity(entref);
    if (!Scr_GetNumParam(SV))
    {
        ent->s.loopSound.soundAlias = 0;
        ent->s.loopSound.fadeTime = 0;
        return;
    }
    const float fade = Scr_GetFloat(0, SV);
    if (!(fade >= 0.0f && fade <= MAX_LOOP_FADE_SECONDS))
    {
        char text[128];
        std::snprintf(text, sizeof(text),
                      "stoploopsound: invalid fade value %f. it must be between 0 and 32 seconds.", fade);
        Scr_ParamError(0, text, SV);
    }
    ent->s.loopSound.fadeTime = static_cast<int16_t>(-static_cast<int>(fade * 1000.0f));
}

void ScrCmd_StopSound(scr_entref_t entref)
{
    gentity_s* ent = SoundEntity(entref);
    // Uses the same transient index look-up as ParsePlaySoundCmd, and the index travels as the
    // event's parameter to name the sound to stop.
    const unsigned short index = G_SoundAliasIndexTransient(CheckedAlias(0));
    ent->r.svFlags &= ~SVF_MOVER_SOUND_MARK;
    G_AddEvent(ent, EV_STOP_SOUND_ALIAS, index);
}

void ScrCmd_StopSounds(scr_entref_t entref)
{
    gentity_s* ent = SoundEntity(entref);
    ent->r.svFlags &= ~SVF_MOVER_SOUND_MARK;
    G_AddEvent(ent, EV_STOPSOUNDS, 0);
}

namespace
{
// Returns a reference so the callers can change the flags in place. An entity with a client keeps
// them in its player state, any other in its entity state; setting and querying must go through
// here to reach the same word.
int& EqFlags(gentity_s* ent)
{
    return ent->client ? ent->client->ps.eFlags : ent->s.lerp.eFlags;
}
} // namespace

void ScrCmd_EqOn(scr_entref_t entref)
{
    EqFlags(SoundEntity(entref)) &= ~EF_NO_EQ;
}

void ScrCmd_EqOff(scr_entref_t entref)
{
    EqFlags(SoundEntity(entref)) |= EF_NO_EQ;
}

void ScrCmd_HasEq(scr_entref_t entref)
{
    // The bit has the inverse sense: it is set when EQ is off, so an entity whose bit was never
    // touched reports 1.
    Scr_AddInt((EqFlags(SoundEntity(entref)) & EF_NO_EQ) ? 0 : 1, SV);
}

void ScrCmd_IsWaitingOnSound(scr_entref_t entref)
{
    Scr_AddInt(SoundEntity(entref)->snd_wait.notifyString ? 1 : 0, SV);
}

void GScr_SoundExists()
{
    // Does not go through CheckedAlias, so a missing name is answered with false instead of a
    // parameter error.
    Scr_AddBool(Com_TryFindSoundAlias(Scr_GetString(0, SV)) != nullptr, SV);
}

void GScr_MusicPlay()
{
    const unsigned int count = Scr_GetNumParam(SV);
    // This test runs before the parameter count is checked: while the dvar is enabled, a call
    // without a non-zero third parameter returns silently, even if its count is wrong.
    if (vesmerCheat->current.enabled && (count < 3 || !Scr_GetInt(2, SV)))
        return;
    if (count == 2 || count == 3)
        Scr_GetInt(1, SV);
    else if (count != 1)
    {
        Scr_Error(SV, "Incorrect number of parameters\n", false);
        return;
    }
    const char* alias = CheckedAlias(0);
    if (!IsCommandSafeName(alias))
    {
        Scr_ParamError(0, "musicplay: alias name may hold only letters, digits, '_', '-' and '.'", SV);
        return;
    }
    char text[1100];
    // For alias "theme" the command is "o theme 1". The name is an unquoted word, which is why it
    // had to pass IsCommandSafeName first.
    std::snprintf(text, sizeof(text), "%c %s 1", 'o', alias);
    SendToAll(text);
}

void GScr_MusicStop()
{
    const unsigned int count = Scr_GetNumParam(SV);
    // The same gate as in GScr_MusicPlay, but the overriding parameter is the second one here, as
    // the fade time comes first.
    if (vesmerCheat->current.enabled && (count < 2 || !Scr_GetInt(1, SV)))
        return;
    int fade = 0;
    if (count == 1 || count == 2)
        fade = RoundedMsec(Scr_GetFloat(0, SV));
    else if (count)
    {
        Scr_Error(SV, "Incorrect number of parameters\n", false);
        return;
    }
    // Tested after rounding, on whole milliseconds. With no parameters the fade stays 0 and "p 0"
    // is sent; 2.5 seconds gives "p 2500".
    if (fade < 0)
    {
        Scr_Error(SV, "musicStop: fade time must be >= 0\n", false);
        return;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%c %i", 'p', fade);
    SendToAll(text);
}

void GScr_SoundFade()
{
    const float volume = Scr_GetFloat(0, SV);
    // The time is truncated here, not rounded as in RoundedMsec: 0.0625 seconds gives 62, not 63.
    // Without a second parameter the change has a fade of 0.
    const int fade = Scr_GetNumParam(SV) > 1 ? Q_ClampedInt(Scr_GetFloat(1, SV) * 1000.0f) : 0;
    char text[128];
    std::snprintf(text, sizeof(text), "%c %f %i\n", 'q', volume, fade);
    SendToAll(text);
}

// Checks its parameters, then sends them in one command: origin, range pair, volume pair, falloff.
// The call amplify((0,0,64), 100, 500, 0.5, 1) ends as "Q 0.000000 0.000000 64.000000 100 500
// 0.500000 1.000000 1.000000", the last number being the default falloff.
void GScr_Amplify()
{
    const unsigned int count = Scr_GetNumParam(SV);
    if (count != 5 && count != 6)
    {
        Scr_ErrorF(SV, "amplify takes 5 or 6 arguments: called with %i\n", count);
        return;
    }
    char text[256];
    float falloff = 1.0f;
    if (count == 6)
    {
        falloff = Scr_GetFloat(5, SV);
        if (falloff < 0.0f)
        {
            std::snprintf(text, sizeof(text), "amplify: falloff parameter must be >= 0: %f\n", falloff);
            Scr_ParamError(5, text, SV);
        }
    }
    float origin[3];
    Scr_GetVector(0, origin, SV);
    const int minRange = Scr_GetInt(1, SV);
    if (minRange < 0)
    {
        std::snprintf(text, sizeof(text), "amplify: min_range parameter must be >= 0: %i\n", minRange);
        Scr_ParamError(1, text, SV);
    }
    const int maxRange = Scr_GetInt(2, SV);
    // Equal ranges are accepted. As minRange was already checked to be at least 0, this test also
    // keeps maxRange from being negative; the volume pair below follows the same pattern.
    if (maxRange < minRange)
    {
        std::snprintf(text, sizeof(text), "amplify: max_range parameter must be >= min_range: %i >= %i\n",
                      maxRange, minRange);
        Scr_ParamError(2, text, SV);
    }
    const float minVol = Scr_GetFloat(3, SV);
    if (minVol < 0.0f)
    {
        std::snprintf(text, sizeof(text), "amplify: min_vol parameter must be >= 0: %f\n", minVol);
        Scr_ParamError(3, text, SV);
    }
    const float maxVol = Scr_GetFloat(4, SV);
    if (maxVol < minVol)
    {
        std::snprintf(text, sizeof(text), "amplify: max_vol parameter must be >= min_vol: %f >= %f\n", maxVol,
                      minVol);
        Scr_ParamError(4, text, SV);
    }
    // The upper-case letter matters: 'q' is the command GScr_SoundFade sends.
    std::snprintf(text, sizeof(text), "%c %f %f %f %i %i %f %f %f\n", 'Q', origin[0], origin[1], origin[2],
                  minRange, maxRange, minVol, maxVol, falloff);
    SendToAll(text);
}

void GScr_AmplifyStop()
{
    SendToAll("R");
}

void GScr_PlaySoundAtPosition()
{
    const unsigned int count = Scr_GetNumParam(SV);
    if (count != 2)
    {
        Scr_ErrorF(SV, "playsoundatposition has %d parameters.  There should be two.", count);
        return;
    }
    const char* alias = Scr_GetString(0, SV);
    float origin[3];
    Scr_GetVector(1, origin, SV);
    // The sound has no entity of its own, so a temporary one is made at the position to carry the
    // event, with the alias index as its parameter. The broadcast flag is there so that delivery
    // does not depend on a client being near the position.
    gentity_s* ent = G_TempEntity(origin, EV_SOUND_ALIAS);
    ent->r.svFlags |= SVF_BROADCAST;
    ent->s.eventParm = G_SoundAliasIndexPermanent(alias);
}

void GScr_AmbientPlay()
{
    int fade = 0;
    switch (Scr_GetNumParam(SV))
    {
    case 2:
        fade = RoundedMsec(Scr_GetFloat(1, SV));
        break;
    case 1:
        break;
    default:
        Scr_Error(SV, "Incorrect number of parameters", false);
        return;
    }
    const char* alias = Scr_GetString(0, SV);
    if (!alias[0])
    {
        Scr_Error(SV, "ambientPlay: alias name cannot be the empty string... use stop or fade version\n",
                  false);
        return;
    }
    if (fade < 0)
    {
        Scr_Error(SV, "ambientPlay: fade time must be >= 0\n", false);
        return;
    }
    // Called only for its missing-alias error; the name is already held in alias, so the result is
    // dropped.
    CheckedAlias(0);
    // The name is a value of an info string: its separator would add keys of the script's choosing.
    if (!IsCommandSafeName(alias))
    {
        Scr_ParamError(0, "ambientPlay: alias name may hold only letters, digits, '_', '-' and '.'", SV);
        return;
    }
    SetAmbient(alias, fade);
}

void GScr_AmbientStop()
{
    int fade = 0;
    switch (Scr_GetNumParam(SV))
    {
    case 1:
        fade = RoundedMsec(Scr_GetFloat(0, SV));
        break;
    case 0:
        break;
    default:
        Scr_Error(SV, "Incorrect number of parameters\n", false);
        return;
    }
    if (fade < 0)
    {
        Scr_Error(SV, "ambientStop: fade time must be >= 0\n", false);
        return;
    }
    // The null alias makes SetAmbient leave out the n key, so the string carries only the time at
    // which the fade ends.
    SetAmbient(nullptr, fade);
}
