// What the client's bone controllers and actors ask of ragdolls and destructibles.
#pragma once

struct cpose_t;
struct DObj_s;
struct Destructible;

// One bone of a destructible's shared pose record; the record ends at the first bone whose name is 0.
struct Destructible_BonePose
{
    unsigned int boneid;      // bone name, a canonical string; 0 for a free entry
    int pieceIndex;           // the piece whose constraint drives the bone
    float angles_original[3]; // base-pose angles, degrees
    float angles_offset[3];   // current offset from them, degrees
    float angles_vel[3];      // degrees per second
};

constexpr int DESTRUCTIBLE_POSE_BONES = 32;
constexpr int DESTRUCTIBLE_POSE_COUNT = 32;

struct DestructiblePose
{
    Destructible_BonePose bones[DESTRUCTIBLE_POSE_BONES];
    short numBones;
    short destructibleID; // 1-based client record, 0 marks a free pose
};

// The shared pose record of a 1-based slot; null for 0 or a slot beyond the table.
DestructiblePose* CG_GetDestructiblePose(short id);
bool Destructible_XDollActive(const Destructible* destructible);
int Destructible_GetPieceCount(const Destructible* destructible);
int Destructible_GetXDollHandle(const Destructible* destructible, int pieceIndex);
void XDoll_DoControllers(int handle, int* partBits, int localClientNum);
void Ragdoll_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits);
// The kinematic body that stands for an entity in the physics world; 0 when none was made.
int Phys_CreateUserBody(const float* origin, int entnum);
void Phys_SetUserBody(int body, const float* origin);
