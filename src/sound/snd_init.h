// The sound system's start-up, shutdown and client-game brackets, its console command and the reset
// entry points of the whizby, automatic-fire and water sounds that start-up and each client game call.
#pragma once

struct cmd_function_s;
struct snd_listener;

// Every channel 0..81 stopped through the driver, by its range.
void SND_ShutdownChannels();

// "snd_playLocal <sndalias> [<dist> <yaw> <pitch>]": plays the alias at a point around listener 0.
void SND_PlayLocal_f();
extern cmd_function_s SND_PlayLocal_f_VAR;
// The point dist units from the listener in the direction of yaw and pitch (degrees), yaw taken from the
// listener's own; the listener's pitch and roll are ignored.
void RelativeToListener(const snd_listener* listener, float yaw, float pitch, float dist, float* result);

// The value names of "snd_speakerConfiguration": the speaker configurations' names, then null.
extern const char* snd_speakerConfigurationStrings[32];

void Snd_WhizbyReset();
// Registers "snd_autoSim" the first time.
void Snd_AutoSimReset();
void Snd_WaterInit();
