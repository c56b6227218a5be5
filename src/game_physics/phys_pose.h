// What the client's bone controllers and actors ask of ragdolls and destructibles.
#pragma once

struct cpose_t;
struct DObj_s;
struct Destructible;

// One bone of a destructible's shared pose record; the record ends at the first bone whose name is 0.
struct Destructible_BonePose
{
    unsigned short boneid; // bone name, a canonical string
    int pieceIndex;
    float angles_original[3];
    float angles_offset[3];
    float angles_vel[3];
};

constexpr int DESTRUCTIBLE_POSE_BONES = 32;

struct DestructiblePose
{
    Destructible_BonePose bonePoses[DESTRUCTIBLE_POSE_BONES];
};

// The shared pose record by its 1-based index; null when there is none.
DestructiblePose* CG_GetDestructiblePose(int destructiblePose);
bool Destructible_XDollActive(const Destructible* destructible);
int Destructible_GetPieceCount(const Destructible* destructible);
int Destructible_GetXDollHandle(const Destructible* destructible, int pieceIndex);
void XDoll_DoControllers(int handle, int* partBits, int localClientNum);
void Ragdoll_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits);
// The kinematic body that stands for an entity in the physics world; 0 when none was made.
int Phys_CreateUserBody(const float* origin, int entnum);
void Phys_SetUserBody(int body, const float* origin);
