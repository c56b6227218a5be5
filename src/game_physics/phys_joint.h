// Joints between two physics objects: hinges (one axis with angle stops) and swivels (a twist axis with
// stops and up to two cones), each one library ragdoll constraint, and their damping. A joint lives as
// long as both of its objects' bodies: the library destroys it with either.
#pragma once

struct rigid_body_constraint_ragdoll;

// Joint handles: the joint's slot in a fixed table plus one in the low bits, the slot's generation above;
// 0 is no joint. A handle whose joint went with one of its bodies names nothing from then on.
constexpr int PHYS_JOINT_HANDLE_SLOT_BITS = 7;
constexpr int PHYS_JOINT_HANDLE_SLOTS = (1 << PHYS_JOINT_HANDLE_SLOT_BITS) - 1;

// A hinge about axis (world) through anchor (world), stops in radians; a damping above 0 damps it.
int Phys_CreateHinge(int id1, int id2, const float* anchor, const float* axis, float unused, float damping,
                     float lowStop, float highStop);
// A swivel twisting about axes[0], its reference -axes[1]; every further axis adds a cone about axes[0]
// of half the span of its stops. An axis count outside 1 .. 3 makes no joint.
int Phys_CreateSwivel(int id1, int id2, const float* anchor, int axisCount, const float (*axes)[3],
                      const float* unused1, const float* unused2, const float* lowStops, const float* highStops);
// Damping from the friction, scaled by phys_ragdoll_joint_damp_scale; a gone joint is left alone.
void Phys_SetHingeParams(int joint, float unused, float friction, float unused1, float unused2);
// As the hinge's, from the larger of the first two frictions.
void Phys_SetAngularMotorParams(int joint, const float* unused, const float* friction, const float* unused1,
                                const float* unused2);

// The constraint of a live joint, null when the handle names none.
rigid_body_constraint_ragdoll* Phys_GetJoint(int joint);
