// Root motion of a riding player's legs animation, added to the seat's position and angles.
#pragma once

#include "vehicle/veh_info.h"

struct XAnimTree_s;
struct entityState_s;
struct clientInfo_t;
struct dvar_s;

// One side's record of a riding player; kept for the vehicle code, not read by the root motion.
struct vehAnimClient_t
{
    bool initialized;
    VehicleSeatPositions curSeat;
    VehicleSeatPositions prevSeat;
    bool moving;
    int animStage;
    int animIndex;
    int tagName;
};

extern vehAnimClient_t* svVehAnimClients;
extern vehAnimClient_t* clVehAnimClients;
extern const dvar_s* vehanim_enable;

void VehAnim_Init();
// The root motion of an animation of the player animation set at the tree's current time: rot a planar
// rotation (two components), trans a translation.
void VehAnim_GetAnimDelta(XAnimTree_s* tree, int animIndex, float* rot, float* trans);
// Adds the legs animation's root motion, expressed in the frame of angles, to origin and angles.
void VehAnim_UpdatePosRot(int localClientNum, const entityState_s* es, clientInfo_t* ci, int unused,
                          float* origin, float* angles);
