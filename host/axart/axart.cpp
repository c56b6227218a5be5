// The articulation service: every registered sound's voice takes the sum of its volume articulators and
// an equal-power law of its 3-D articulator's horizontal angle (sound to the right louder on the right,
// front and back alike). Distance and closing speed scale nothing: the driver sends 0 for both.
#include "host/axart/axart.h"
#include "host/ax/ax_control.h"
#include "host/mix/mix_math.h"
#include "host/os/os.h"

namespace
{
// Writes pan gains and a level into the voices of the registered sounds, which form a doubly
// linked list threaded through the callers' own structures. A sound is first bound to a voice,
// then given articulators and registered; each service pass recomputes its voice's values from
// scratch. Because the links live in the sounds, one must stay valid until it is removed or the
// quit drops the list.
AXART_SOUND* g_sounds;
float g_distanceScale = 1.0f;

constexpr float PI = 3.14159274f;
constexpr float TWO_PI = 6.28318548f;

// sin of any angle through the quarter-wave sine.
float Sin(float a)
{
    // NaN fails a == a. Infinity has to stop here too, since taking off one turn at a time would
    // never bring it into range.
    if (!(a == a) || a > 1.0e6f || a < -1.0e6f)
        return 0.0f;
    while (a >= TWO_PI)
        a -= TWO_PI;
    while (a < 0.0f)
        a += TWO_PI;
    if (a <= MIX_HALF_PI)
        return MixSinQuarter(a);
    if (a <= PI)
        return MixSinQuarter(PI - a);
    if (a <= PI + MIX_HALF_PI)
        return -MixSinQuarter(a - PI);
    return -MixSinQuarter(TWO_PI - a);
}

void Service(AXART_SOUND* s)
{
    AXVPB* v = s->axvpb;
    if (!v)
        return;
    int64_t attenuation = 0;
    float side = 0.0f; // -1 left .. 1 right
    for (AXART_ART* a = s->articulators; a; a = a->next)
    {
        if (a->type == AXART_TYPE_VOLUME)
            attenuation += reinterpret_cast<AXART_VOLUME*>(a)->attenuation >> 16;
        else if (a->type == AXART_TYPE_3D)
        {
            AXART_3D* d = reinterpret_cast<AXART_3D*>(a);
            // Volumes add up, but the last 3-D articulator in the chain decides the side; with
            // none, the sound stays centred.
            side = Sin(d->hAngle);
            d->pan = int32_t((side + 1.0f) * 63.5f + 0.5f);
            d->attenuation = 0;
            d->update = 0;
        }
    }
    // Angle 0 gives t = 0.5 and about 23170 on both sides; pi/2 gives t = 1, so left 0 and right
    // 32768, which needs more than 16 signed bits.
    const float t = (side + 1.0f) * 0.5f;
    v->artLeft = int32_t(MixCosQuarter(t * MIX_HALF_PI) * 32768.0f + 0.5f);
    v->artRight = int32_t(MixSinQuarter(t * MIX_HALF_PI) * 32768.0f + 0.5f);
    v->artInput = int32_t(attenuation < -100000 ? -100000 : (attenuation > 100000 ? 100000 : attenuation));
    v->articulated = true;
}
} // namespace

void AXARTInit()
{
    AXHostNoteLibraryCall("AXARTInit", 0);
    g_sounds = nullptr;
    g_distanceScale = 1.0f;
}

void AXARTQuit()
{
    AXHostNoteLibraryCall("AXARTQuit", 0);
    for (AXART_SOUND* s = g_sounds; s; s = s->next)
        if (s->axvpb)
            s->axvpb->articulated = false;
    g_sounds = nullptr;
}

void AXARTServiceSounds()
{
    for (AXART_SOUND* s = g_sounds; s; s = s->next)
        Service(s);
}

void AXARTAddSound(AXART_SOUND* sound)
{
    BOOL level = OSDisableInterrupts();
    // Linking a sound twice could make it its own successor, and the service walk would never end.
    if (!AXARTHostIsRegistered(sound))
    {
        sound->prev = nullptr;
        sound->next = g_sounds;
        if (g_sounds)
            g_sounds->prev = sound;
        g_sounds = sound;
    }
    OSRestoreInterrupts(level);
}

void AXARTRemoveSound(AXART_SOUND* sound)
{
    BOOL level = OSDisableInterrupts();
    // An unregistered sound with a null prev would otherwise replace the list's head with its own
    // next.
    if (AXARTHostIsRegistered(sound))
    {
        if (sound->prev)
            sound->prev->next = sound->next;
        else
            g_sounds = sound->next;
        if (sound->next)
            sound->next->prev = sound->prev;
        sound->next = sound->prev = nullptr;
        if (sound->axvpb)
            sound->axvpb->articulated = false;
    }
    OSRestoreInterrupts(level);
}

void AXARTInitSound(AXART_SOUND* sound, AXVPB* voice, uint32_t sampleRate)
{
    sound->next = sound->prev = nullptr;
    sound->axvpb = voice;
    sound->sampleRate = sampleRate;
    sound->articulators = nullptr;
}

// Appends at the tail. The articulator must not already be in a chain, as its next is cleared
// first.
void AXARTAddArticulator(AXART_SOUND* sound, AXART_ART* articulator)
{
    articulator->next = nullptr;
    AXART_ART** tail = &sound->articulators;
    while (*tail)
        tail = &(*tail)->next;
    *tail = articulator;
}

void AXARTInit3D(AXART_3D* a)
{
    *a = AXART_3D{};
    a->art.type = AXART_TYPE_3D;
    // The value the service computes for angle 0: 1 * 63.5 + 0.5 = 64.
    a->pan = 64;
}

void AXARTInitArtVolume(AXART_VOLUME* a)
{
    *a = AXART_VOLUME{};
    a->art.type = AXART_TYPE_VOLUME;
}

void AXARTSet3DDistanceScale(float scale)
{
    AXHostNoteLibraryCall("AXARTSet3DDistanceScale", uint32_t(scale * 1000.0f + 0.5f));
    g_distanceScale = scale;
}

float AXARTGet3DDistanceScale()
{
    return g_distanceScale;
}

void AXARTHostResetForTest()
{
    AXARTQuit();
    g_distanceScale = 1.0f;
}

// Compares pointers only, so the links of a sound not yet registered are never read.
bool AXARTHostIsRegistered(const AXART_SOUND* sound)
{
    for (AXART_SOUND* s = g_sounds; s; s = s->next)
        if (s == sound)
            return true;
    return false;
}
