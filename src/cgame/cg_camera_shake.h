// Camera shake: up to four shakes per local client; the strongest one felt at the eye turns the view
// angles by three sine waves.
#pragma once

struct cg_s;
struct MemoryFile;

constexpr int CAMERA_SHAKE_COUNT = 4;
constexpr int CAMERA_SHAKE_SAVE_SIZE = 148; // four shakes of 36 bytes, then the phase

struct CameraShake
{
    int time;     // client game ms the shake started
    float scale;  // strength at the source at the start
    float length; // ms
    float radius; // distance at which it fades to nothing
    float src[3];
    float size;        // strength at the eye, refreshed each update; negative outside the radius
    float rumbleScale; // strength faded over the length, refreshed each update
};

struct CameraShakeSet
{
    CameraShake shakes[CAMERA_SHAKE_COUNT];
    float phase; // radians; drawn again whenever nothing shakes
};

extern CameraShakeSet s_cameraShakeSet[1];

void CG_StartShakeCamera(int localClientNum, float scale, int duration, const float* src, float radius);
bool CG_UpdateCameraShake(const cg_s* cgameGlob, CameraShake* shake);
void CG_ShakeCamera(int localClientNum);
void CG_ClearCameraShakes(int localClientNum);
// The four shakes in order, then the phase, each member big-endian.
void CG_ArchiveCameraShake(int localClientNum, MemoryFile* memFile);
