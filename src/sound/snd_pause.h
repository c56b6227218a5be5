// The pause of single channels and of the game's pausable buses, one step of a bus volume, and the
// archive of a channel's aliases across a zone change.
#pragma once

struct snd_channel_info_t;
struct snd_volume_info_t;

// The driver's pause and unpause of the channel's range; timeshift (ms) moves its start and end later.
void SND_PauseChannel(int index);
void SND_UnpauseChannel(int index, int timeshift);
// Holds every busy channel of a bus whose pause setting is on; resumes every held channel, later by the
// time the pause lasted.
void SND_PauseSounds();
void SND_UnpauseSounds();
// Moves the volume msec ms toward its goal at its rate; reaching or passing the goal ends the move.
void SND_UpdateVolume(snd_volume_info_t* v, int msec);
// Before the zones change: the channel keeps its aliases as names of lists and places in them. After:
// the aliases are found again, the first of a list that became shorter, none of a list that went.
void SND_Archive(snd_channel_info_t* info);
void SND_Unarchive(snd_channel_info_t* info);
