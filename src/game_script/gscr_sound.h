// The level scripts' sound builtins: one-shot and looping sounds on entities, the equalizer switch,
// music, volume fades, amplified areas, positional one-shots and the level's ambient sound. The server
// mixes nothing; each builtin becomes an entity event or field, a configuration string or a server
// command for the client's sound system.
#pragma once

#include "script/scr_vm.h"

void ParsePlaySoundCmd(scr_entref_t entref, int event, int notifyEvent);

void ScrCmd_PlaySound(scr_entref_t entref);
void ScrCmd_PlaySoundAsMaster(scr_entref_t entref);
void ScrCmd_PlayLoopSound(scr_entref_t entref);
void ScrCmd_StopLoopSound(scr_entref_t entref);
void ScrCmd_StopSound(scr_entref_t entref);
void ScrCmd_StopSounds(scr_entref_t entref);
void ScrCmd_EqOn(scr_entref_t entref);
void ScrCmd_EqOff(scr_entref_t entref);
void ScrCmd_HasEq(scr_entref_t entref);
void ScrCmd_IsWaitingOnSound(scr_entref_t entref);

void GScr_SoundExists();
void GScr_MusicPlay();
void GScr_MusicStop();
void GScr_SoundFade();
void GScr_Amplify();
void GScr_AmplifyStop();
void GScr_PlaySoundAtPosition();
void GScr_AmbientPlay();
void GScr_AmbientStop();
