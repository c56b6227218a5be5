// Least behaviour until movies play: the next movie and its flags are only queued, a stop is counted, and
// a movie started fails to open (the decoding library is absent), so it is finished at once; its frame
// is drawn as a picture of the whole display.
#include "render/render.h"

#include "core/q_shared.h"
#include "render/r_draw2d.h"

namespace
{
CinematicStandIn cinematic;
} // namespace

#ifdef BRANDVELL_TEST_HOOKS
CinematicStandIn& R_Cinematic_StandIn()
{
    return cinematic;
}
#endif

void R_Cinematic_SetNextPlayback(const char* name, unsigned int playbackFlags)
{
    I_strncpyz(cinematic.nextName, name, sizeof(cinematic.nextName));
    cinematic.nextFlags = playbackFlags;
}

void R_Cinematic_UnsetNextPlayback()
{
    R_Cinematic_SetNextPlayback("", 0);
}

void R_Cinematic_StopPlayback()
{
    ++cinematic.stops;
    cinematic.playingName[0] = '\0';
    cinematic.started = false;
    cinematic.finished = true;
}

void R_Cinematic_StartPlayback(const char* name, unsigned int playbackFlags, float volume)
{
    I_strncpyz(cinematic.playingName, name, sizeof(cinematic.playingName));
    cinematic.playingFlags = playbackFlags;
    cinematic.volume = volume;
    ++cinematic.starts;
    cinematic.started = cinematic.opens;
    cinematic.finished = !cinematic.opens;
}

bool R_Cinematic_IsNextReady()
{
    return cinematic.nextName[0] && cinematic.finished;
}

void R_Cinematic_StartNextPlayback()
{
    char name[sizeof(cinematic.nextName)];
    I_strncpyz(name, cinematic.nextName, sizeof(name));
    unsigned int flags = cinematic.nextFlags;
    R_Cinematic_UnsetNextPlayback();
    R_Cinematic_StartPlayback(name, flags, cinematic.volume);
}

bool R_Cinematic_IsStarted()
{
    return cinematic.started;
}

bool R_Cinematic_IsUnderrun()
{
    return cinematic.underrun;
}

bool R_Cinematic_IsFinished()
{
    return cinematic.finished;
}

const char* R_Cinematic_GetPlaybackName()
{
    return cinematic.playingName;
}

void R_Cinematic_DrawStretchPic_Letterboxed()
{
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    R_AddCmdDrawStretchPic(0.0f, 0.0f, static_cast<float>(vidConfig.displayWidth),
                           static_cast<float>(vidConfig.displayHeight), 0.0f, 0.0f, 1.0f, 1.0f, white,
                           Material_RegisterHandle("$cinematic", 0));
}

void R_Cinematic_FreeMemory() {}
