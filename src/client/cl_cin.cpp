// Movies and the logo: the commands that start them, their drawing in the screen update, and how a key,
// the movie's end or the logo's time brings the client back to CA_DISCONNECTED.
#include "client/cl_scrn.h"

#include "client/cl_console.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/info_string.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "platform/input.h"
#include "render/render.h"
#include "sound/sound.h"
#include "ui/ui.h"

#include <cmath>
#include <cstdlib>

bool cin_skippable = true;

namespace
{
// Level and menu movies always play with these bits.
constexpr unsigned int CIN_PLAYBACK_FLAGS = 0x1 | 0x4;
// Command-level bit: nothing happens when this movie already plays.
constexpr int CIN_FLAG_UNLESS_PLAYING = 0x40;

const char* const CIN_PLAYLIST_FILE = "video/cin_playlist.txt";

// The logo starts this long after the command.
constexpr int LOGO_START_DELAY_MSEC = 100;
// A logo phase longer than this (a day) is held at it, so that the sums of phases stay in range.
constexpr float LOGO_MAX_SECONDS = 86400.0f;

bool IsPlaying(const char* name)
{
    return !I_stricmp(R_Cinematic_GetCurrentCinematicName(), name);
}

// Seconds as whole milliseconds, rounded; what is not a number or below 0 is 0.
int LogoMilliseconds(const char* text)
{
    float seconds = strtof(text, nullptr);
    if (!(seconds > 0.0f))
        return 0;
    if (seconds > LOGO_MAX_SECONDS)
        seconds = LOGO_MAX_SECONDS;
    return static_cast<int>(floorf(0.5f + 1000.0f * seconds));
}

// The flags the movie commands build from their second argument.
int CinematicCommandFlags()
{
    int flags = 1;
    switch (Cmd_Argv(2)[0])
    {
    case '1':
        flags += 4;
        break;
    case '2':
        flags += 2;
        break;
    case '3':
        flags += 0x82;
        break;
    default:
        break;
    }
    return flags;
}

// The movie named by the command, or null after telling the user it is missing.
const char* CinematicCommandName()
{
    const char* name = Cmd_Argv(1);
    if (!name[0])
    {
        Com_Printf(CON_CHANNEL_CLIENT, "No cinematic file specified: cinematic filename [1/2/3]\n");
        return nullptr;
    }
    return name;
}
} // namespace

// ---- movies -----------------------------------------------------------------------------------------

void CIN_ParsePlaylist(const char* text, CinPlaylist* playlist)
{
    playlist->count = 0;
    if (!text)
        return;
    ParseSessionScope session(CIN_PLAYLIST_FILE);
    const char* cursor = text;
    // The leading count is not trusted: the names themselves are counted.
    Com_Parse(&cursor);
    while (cursor)
    {
        const char* token = Com_Parse(&cursor);
        if (!token[0])
            break;
        if (playlist->count == CIN_PLAYLIST_MAX_NAMES)
            break;
        I_strncpyz(playlist->names[playlist->count++], token, CIN_PLAYLIST_NAME_CHARS);
    }
}

bool CIN_PlayCinematic(int localClientNum, const char* name, int flags)
{
    // After the first level, movies come from map loading and the scripts.
    if (Dvar_GetBool("com_introPlayed"))
        return false;
    if ((flags & CIN_FLAG_UNLESS_PLAYING) && IsPlaying(name))
        return false;
    R_Cinematic_StartPlayback(name, CIN_PLAYBACK_FLAGS, Dvar_GetFloat("snd_cinematicVolumeScale"));
    if (cls.uiStarted)
        UI_SetActiveMenu(localClientNum, UIMENU_NONE);
    Con_Close(localClientNum);
    clientUIActives[0].connectionState = CA_CINEMATIC;
    SND_FadeOut();
    return true;
}

bool CIN_PlayUICinematic(int localClientNum, const char* name, int flags)
{
    if ((flags & CIN_FLAG_UNLESS_PLAYING) && IsPlaying(name))
        return false;
    unsigned int playbackFlags = CIN_PLAYBACK_FLAGS;
    if (flags & 0x2)
        playbackFlags += 0x2;
    if (flags & 0x80)
        playbackFlags += 0x80;
    R_Cinematic_StartPlayback(name, playbackFlags, 0.0f);
    Con_Close(localClientNum);
    clientUIActives[0].connectionState = CA_UICINEMATIC;
    return true;
}

void CL_PlayCinematic_f()
{
    cin_skippable = true;
    const char* name = CinematicCommandName();
    if (!name)
        return;
    CIN_PlayCinematic(0, name, CinematicCommandFlags());
}

void CL_PlayUnskippableCinematic_f()
{
    CL_PlayCinematic_f();
    cin_skippable = false;
}

void CL_PlayUICinematic_f()
{
    cin_skippable = true;
    const char* name = CinematicCommandName();
    if (!name)
        return;
    CIN_PlayUICinematic(0, name, CinematicCommandFlags() + CIN_FLAG_UNLESS_PLAYING);
    Wii_ReleaseAllKeys();
}

void SCR_DrawCinematic(int localClientNum)
{
    if (R_Cinematic_IsNextReady())
        R_Cinematic_StartNextPlayback();
    if (R_Cinematic_IsFinished())
    {
        if (Dvar_GetBool("com_movieIsPlaying"))
            Dvar_SetBoolByName("com_movieIsPlaying", false);
        SCR_StopCinematic(localClientNum);
        return;
    }
    if (R_Cinematic_IsStarted())
    {
        if (!Dvar_GetBool("com_movieIsPlaying"))
            Dvar_SetBoolByName("com_movieIsPlaying", true);
        R_Cinematic_DrawStretchPic_Letterboxed();
    }
}

void SCR_StopCinematic(int localClientNum)
{
    COM_TRACE_CALL();
    if (!cin_skippable && !R_Cinematic_IsFinished())
        return;
    R_Cinematic_StopPlayback();
    clientUIActive_t& ui = clientUIActives[0];
    if (ui.connectionState != CA_CINEMATIC && ui.connectionState != CA_UICINEMATIC)
        return;
    ui.connectionState = CA_DISCONNECTED;
    CL_ResetLastGamePadEventTime();
    const char* nextmap = Dvar_GetString("nextmap");
    if (nextmap[0])
    {
        Cbuf_AddText(0, va("%s\n", nextmap));
        Dvar_SetStringByName("nextmap", "");
    }
}

void CIN_PlayAttractModeMovie()
{
    COM_TRACE_CALL();
    RawTextScope file{Com_LoadRawTextFile(CIN_PLAYLIST_FILE)};
    CinPlaylist playlist;
    CIN_ParsePlaylist(file.text, &playlist);
    // A list without names leaves nothing to play.
    if (!playlist.count)
        return;
    Cbuf_AddText(0, va("cinematic %s\n", playlist.names[irand(0, playlist.count)]));
}

// ---- logo -------------------------------------------------------------------------------------------

void CL_PlayLogo_f()
{
    if (Cmd_Argc() != 5)
    {
        Com_Printf(CON_CHANNEL_CLIENT,
                   "USAGE: logo <image name> <fadein seconds> <full duration seconds> <fadeout seconds>\n");
        return;
    }
    Com_DPrintf(CON_CHANNEL_CLIENT, "CL_PlayLogo_f\n");
    clientUIActive_t& ui = clientUIActives[0];
    if (ui.connectionState == CA_CINEMATIC)
    {
        SCR_StopCinematic(0);
        // An unskippable movie goes on; the logo waits for no one.
        if (ui.connectionState == CA_CINEMATIC)
            return;
    }
    else if (ui.connectionState == CA_LOGO)
    {
        CL_StopLogo(0);
    }
    else if (ui.connectionState != CA_DISCONNECTED)
    {
        return;
    }
    ui.connectionState = CA_LOGO;
    if (cls.uiStarted)
        UI_SetActiveMenu(0, UIMENU_NONE);
    SND_StopSounds(SND_STOP_ALL);
    SND_FadeIn();

    clientLogo_t& logo = cls.logo;
    logo.fadein = LogoMilliseconds(Cmd_Argv(2));
    const int full = LogoMilliseconds(Cmd_Argv(3));
    logo.fadeout = LogoMilliseconds(Cmd_Argv(4));
    logo.duration = logo.fadein + full + logo.fadeout;
    const char* image = Cmd_Argv(1);
    logo.material[0] = Material_RegisterHandle(va("%s1", image), 3);
    logo.material[1] = Material_RegisterHandle(va("%s2", image), 3);
    logo.startTime = cls.realtime + LOGO_START_DELAY_MSEC;
}

void CL_DrawLogo(int localClientNum)
{
    const clientLogo_t& logo = cls.logo;
    const int t = cls.realtime - logo.startTime;
    // A phase of no length is passed at once: dark before the start, dark after the end.
    float brightness = 1.0f;
    if (t < logo.fadein)
        brightness = logo.fadein > 0 ? static_cast<float>(t) / static_cast<float>(logo.fadein) : 0.0f;
    else if (t > logo.duration - logo.fadeout)
        brightness = logo.fadeout > 0
                         ? static_cast<float>(logo.duration - t) / static_cast<float>(logo.fadeout)
                         : 0.0f;
    if (brightness < 0.0f)
        brightness = 0.0f;
    if (brightness > 1.0f)
        brightness = 1.0f;

    const float color[4] = {brightness, brightness, brightness, 1.0f};
    const float width = static_cast<float>(cls.vidConfig.displayWidth);
    const float height = static_cast<float>(cls.vidConfig.displayHeight);
    const float split = height * 2.0f / 3.0f;
    R_AddCmdDrawStretchPic(0.0f, 0.0f, width, split, 0.0f, 0.0f, 1.0f, 1.0f, color, logo.material[0]);
    R_AddCmdDrawStretchPic(0.0f, split, width, height - split, 0.0f, 0.0f, 1.0f, 1.0f, color,
                           logo.material[1]);
    if (t > logo.duration)
        CL_StopLogo(localClientNum);
}

void CL_StopLogo(int localClientNum)
{
    clientUIActives[0].connectionState = CA_DISCONNECTED;
    CL_ResetLastGamePadEventTime();
}

void CL_StopLogoOrCinematic(int localClientNum)
{
    const connstate_t state = clientUIActives[0].connectionState;
    if (state == CA_CINEMATIC)
        SCR_StopCinematic(localClientNum);
    else
        CL_StopLogo(localClientNum);
    SND_StopSounds(SND_STOP_ALL);
    UI_SetActiveMenu(localClientNum, state == CA_DISCONNECTED ? UIMENU_MAIN : UIMENU_NONE);
}
