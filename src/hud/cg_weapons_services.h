// What the first-person weapon calls of the client game's effects, laser sights and flames.
#pragma once

struct centity_s;
struct cpose_t;
struct DObj_s;
struct FxEffectDef;

enum LaserOwnerEnum
{
    LASER_OWNER_PLAYER = 0,
};

// Plays an effect attached to a tag of the object of a handle.
void CG_PlayBoltedEffect(int localClientNum, const FxEffectDef* effect, int dobjHandle,
                         unsigned int boneName);
void CG_Laser_Add(centity_s* cent, DObj_s* obj, cpose_t* pose, const float* viewerPos, LaserOwnerEnum owner);
void CG_Flame_Update_ViewModel(int localClientNum, centity_s* cent);
