// The mixer: one channel per voice with its input level, auxiliary sends, pan, surround span, fader,
// mute and release, the sound mode, and the settings it writes into the voices every frame. Levels are
// tenths of a decibel (-904 silence); pan 0 is left, 64 the centre, 127 right; span 0 front, 127 rear.
#pragma once

#include "host/ax/ax.h"

#include <cstdint>

constexpr uint32_t MIX_SOUND_MODE_MONO = 0;
constexpr uint32_t MIX_SOUND_MODE_STEREO = 1;
constexpr uint32_t MIX_SOUND_MODE_SURROUND = 2;
constexpr uint32_t MIX_SOUND_MODE_DPL2 = 3;

void MIXInit();
void MIXQuit();
void MIXSetSoundMode(uint32_t mode);
uint32_t MIXGetSoundMode();

void MIXInitChannel(AXVPB* voice, uint32_t mode, int input, int auxA, int auxB, int auxC, int pan, int span,
                    int fader);
void MIXReleaseChannel(AXVPB* voice);
void MIXSetInput(AXVPB* voice, int dB);
void MIXAdjustInput(AXVPB* voice, int dB);
int MIXGetInput(AXVPB* voice);
void MIXSetAuxA(AXVPB* voice, int dB);
void MIXSetAuxB(AXVPB* voice, int dB);
void MIXSetAuxC(AXVPB* voice, int dB);
int MIXGetAuxA(AXVPB* voice);
int MIXGetAuxB(AXVPB* voice);
int MIXGetAuxC(AXVPB* voice);
void MIXSetPan(AXVPB* voice, int pan);
void MIXAdjustPan(AXVPB* voice, int pan);
int MIXGetPan(AXVPB* voice);
void MIXSetSPan(AXVPB* voice, int span);
int MIXGetSPan(AXVPB* voice);
void MIXSetFader(AXVPB* voice, int dB);
void MIXAdjustFader(AXVPB* voice, int dB);
int MIXGetFader(AXVPB* voice);
void MIXMute(AXVPB* voice);
void MIXUnMute(AXVPB* voice);
int MIXIsMute(AXVPB* voice);
// Writes every channel's levels into its voice as the gains the frame mixes with.
void MIXUpdateSettings();
