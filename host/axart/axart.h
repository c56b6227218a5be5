// The 3-D articulation library: sounds bound to voices, each with a chain of articulators (a 3-D
// articulator's angles, distance and closing speed; volume articulators' attenuations) that the service
// turns into the voice's level and pan every frame. The horizontal angle is in radians, 0 straight
// ahead, pi/2 to the right; the volume attenuation is tenths of a decibel shifted left by 16.
#pragma once

#include "host/ax/ax.h"

#include <cstdint>

constexpr uint32_t AXART_TYPE_3D = 1;
constexpr uint32_t AXART_TYPE_VOLUME = 2;

struct AXART_ART
{
    AXART_ART* next;
    uint32_t type;
};

struct AXART_3D
{
    AXART_ART art;
    float hAngle;
    float vAngle;
    float dist;
    float closingSpeed;
    uint32_t update; // set by the owner when the fields changed; the service clears it
    // What the service computed last.
    int32_t pan; // 0 left .. 127 right
    int32_t attenuation;
};

struct AXART_VOLUME
{
    AXART_ART art;
    int32_t attenuation;
};

struct AXART_SOUND
{
    AXART_SOUND* next;
    AXART_SOUND* prev;
    AXVPB* axvpb;
    uint32_t sampleRate;
    AXART_ART* articulators;
};

void AXARTInit();
void AXARTQuit();
void AXARTServiceSounds();
void AXARTAddSound(AXART_SOUND* sound);
void AXARTRemoveSound(AXART_SOUND* sound);
// A sound of the voice at the rate, without articulators and not yet registered.
void AXARTInitSound(AXART_SOUND* sound, AXVPB* voice, uint32_t sampleRate);
void AXARTAddArticulator(AXART_SOUND* sound, AXART_ART* articulator);
void AXARTInit3D(AXART_3D* articulator);
void AXARTInitArtVolume(AXART_VOLUME* articulator);
void AXARTSet3DDistanceScale(float scale);
float AXARTGet3DDistanceScale();

// Tests: the registered sounds forgotten, the scale back to 1.
void AXARTHostResetForTest();
bool AXARTHostIsRegistered(const AXART_SOUND* sound);
