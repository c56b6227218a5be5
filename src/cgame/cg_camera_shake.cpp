// Camera shake: explosions and scripted earthquakes turn the view by the strongest shake felt at the eye.
#include "cgame/cg_camera_shake.h"

#include "cgame/cg_local.h"
#include "cgame/cg_save_archive.h"
#include "core/call_trace.h"
#include "core/q_math.h"

#include <cmath>
#include <cstdint>

// Keeps a fixed set of shakes, timed in milliseconds on the client game's clock, and adds the
// strongest one's swing to the view angles. CG_StartShakeCamera fills a slot, and CG_ShakeCamera
// measures every slot again from refdef's eye position, which must be set beforehand. There is one
// set, so localClientNum must be 0.
CameraShakeSet s_cameraShakeSet[1];

static constexpr float CAMERA_SHAKE_PI = 3.14159265f;

// Returns false for a shake not yet begun, ended or faded out, leaving its size and rumbleScale as
// they were.
bool CG_UpdateCameraShake(const cg_s* cgameGlob, CameraShake* shake)
{
    // Taken in 64 bits: a saved start time may lie anywhere in the int range.
    const int64_t dt = static_cast<int64_t>(cgameGlob->time) - shake->time;
    if (dt < 0 || static_cast<float>(dt) >= shake->length)
        return false;
    const float* eye = cgameGlob->refdef.vieworg;
    const float dx = eye[0] - shake->src[0];
    const float dy = eye[1] - shake->src[1];
    const float dz = eye[2] - shake->src[2];
    const float dist = sqrtf(dx * dx + dy * dy + dz * dz);
    // A radius of 0 (or less) reaches no eye: the shake is felt nowhere rather than dividing by 0.
    const float x = shake->radius > 0.0f ? 1.0f - dist / shake->radius : -1.0f;
    const float v = shake->scale * (1.0f - static_cast<float>(dt) / shake->length);
    if (!(v > 0.0f))
        return false;
    // Within the radius, strength falls with distance and age: scale 0.8 at half its life gives v
    // = 0.4, and a quarter of the radius away x = 0.75, so size is 0.3. Beyond the radius size is
    // negative, which never turns the view and is replaced first.
    shake->size = x >= 0.0f ? x * v : x / v;
    shake->rumbleScale = v;
    return true;
}

void CG_StartShakeCamera(int localClientNum, float scale, int duration, const float* src, float radius)
{
    COM_TRACE_CALL();
    const cg_s* cgameGlob = &cgArray[localClientNum];
    CameraShakeSet* set = &s_cameraShakeSet[localClientNum];
    CameraShake shake = {};
    shake.time = cgameGlob->time;
    shake.scale = scale;
    shake.length = static_cast<float>(duration);
    shake.radius = radius;
    shake.src[0] = src[0];
    shake.src[1] = src[1];
    shake.src[2] = src[2];
    // Measured before a slot is chosen, since a full set is compared by size; if this fails, size
    // stays 0.
    CG_UpdateCameraShake(cgameGlob, &shake);
    for (CameraShake& slot : set->shakes)
    {
        // A zeroed slot has length 0 and so counts as free.
        if (slot.time > cgameGlob->time ||
            static_cast<float>(slot.time) + slot.length <= static_cast<float>(cgameGlob->time))
        {
            slot = shake;
            return;
        }
    }
    int weakest = -1;
    for (int i = 0; i < CAMERA_SHAKE_COUNT; ++i)
    {
        const float size = set->shakes[i].size;
        // Only a shake weaker than the new one gives way; if there is none, the new shake is
        // dropped.
        if (size < shake.size && (weakest < 0 || size < set->shakes[weakest].size))
            weakest = i;
    }
    if (weakest >= 0)
        set->shakes[weakest] = shake;
}

void CG_ShakeCamera(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    CameraShakeSet* set = &s_cameraShakeSet[localClientNum];
    const float t = static_cast<float>(cgameGlob->time) / 600.0f;
    float maximum = 0.0f;
    float strength = 0.0f;
    for (CameraShake& shake : set->shakes)
    {
        if (CG_UpdateCameraShake(cgameGlob, &shake) && shake.size > maximum)
        {
            maximum = shake.size;
            strength = shake.rumbleScale;
        }
    }
    if (cgameGlob->rumbleScale > maximum)
    {
        maximum = cgameGlob->rumbleScale;
        strength = cgameGlob->rumbleScale;
    }
    if (maximum <= 0.0f)
    {
        // The phase is drawn again only while nothing shakes, so the swing does not jump during a
        // shake.
        set->phase = crandom() * CAMERA_SHAKE_PI;
        return;
    }
    if (maximum > 1.0f)
        maximum = 1.0f;
    // Both factors contain the fade, so the swing dies off with its square: size 0.3 and strength
    // 0.4 give 0.12, about 2.2 degrees of pitch at most.
    const float m = maximum * strength;
    cgameGlob->refdefViewAngles[0] += 18.0f * m * sinf(8.0f * CAMERA_SHAKE_PI * t + set->phase);
    cgameGlob->refdefViewAngles[1] += 16.0f * m * sinf(15.0f * CAMERA_SHAKE_PI * t + set->phase);
    cgameGlob->refdefViewAngles[2] += 10.0f * m * sinf(12.0f * CAMERA_SHAKE_PI * t + set->phase);
}

void CG_ClearCameraShakes(int localClientNum)
{
    COM_TRACE_CALL();
    for (CameraShake& shake : s_cameraShakeSet[localClientNum].shakes)
        shake = {};
}

void CG_ArchiveCameraShake(int localClientNum, MemoryFile* memFile)
{
    CameraShakeSet* set = &s_cameraShakeSet[localClientNum];
    for (CameraShake& shake : set->shakes)
    {
        // The order of these calls is the layout of the saved data.
        CG_ArchiveInt32(memFile, &shake.time);
        CG_ArchiveFloat32(memFile, &shake.scale);
        CG_ArchiveFloat32(memFile, &shake.length);
        CG_ArchiveFloat32(memFile, &shake.radius);
        for (float& c : shake.src)
            CG_ArchiveFloat32(memFile, &c);
        CG_ArchiveFloat32(memFile, &shake.size);
        CG_ArchiveFloat32(memFile, &shake.rumbleScale);
    }
    CG_ArchiveFloat32(memFile, &set->phase);
}
