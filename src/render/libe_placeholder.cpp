// Least behaviour until movies play: the next movie and its flags are only queued, a started movie is
// only noted, and a stop is counted.
#include "render/render.h"

#include "core/q_shared.h"

namespace
{
CinematicStandIn cinematic;
CinematicPlaybackStandIn playback;
} // namespace

#ifdef BRANDVELL_TEST_HOOKS
CinematicStandIn& R_Cinematic_StandIn()
{
    return cinematic;
}

CinematicPlaybackStandIn& R_Cinematic_PlaybackStandIn()
{
    return playback;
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
}

void R_Cinematic_StartPlayback(const char* name, unsigned int playbackFlags, float volume)
{
    I_strncpyz(playback.name, name, sizeof(playback.name));
    playback.flags = playbackFlags;
    playback.volume = volume;
    ++playback.plays;
}

void R_Cinematic_FreeMemory() {}
