// Laser sights: an effect beam from a weapon's laser tag with a light along it.
#pragma once

struct centity_s;
struct cpose_t;
struct DObj_s;
struct orientation_t;

enum LaserOwnerEnum
{
    LASER_OWNER_NON_PLAYER = 0,
    LASER_OWNER_PLAYER = 1,
};

// From "tag_laser" of the object, or "tag_flash" when it has none; nothing without either.
void CG_Laser_Add(centity_s* cent, DObj_s* obj, cpose_t* pose, const float* viewerPos,
                  LaserOwnerEnum laserOwner);
void CG_Laser_Add_Core(centity_s* cent, DObj_s* obj, orientation_t* orient, const float* viewerPos,
                       LaserOwnerEnum laserOwner);
