// What client scripts ask of the sound system about one playback and the buses.
#pragma once

// How far a playback has played, in milliseconds.
int SND_GetPlaybackTime(int playback);
// The playback's length in milliseconds, when it is known.
bool SND_GetKnownLength(int playback, int* msec);
void SND_SetPlaybackPitch(int playback, float pitch);
void SND_SetPlaybackPitchRate(int playback, float rate);
// The scripts' volume of a bus and the time their bus volume changes take, in seconds.
void SND_SetBusScriptAttenuation(const char* bus, float volume);
void SND_SetBusScriptFadeTime(float seconds);
