// A four-wheeled test vehicle on the rigid-body world: a box chassis whose broad-phase group casts one
// wheel ray per wheel, its wheels tuned from the chassis's weight (so it behaves alike under any gravity),
// and an orientation keeper to the environment, switched off until asked for. The world and the broad
// phase must be started; the kit's environment answers the rays. Scenes, the determinism test and the
// benchmark build the same vehicle.
#pragma once

#include "physics/rbc_custom_orientation.h"
#include "physics/rbc_wheel.h"
#include "support/phys_kit_shapes.h"

class rigid_body;
struct broad_phase_info;
struct broad_phase_group;

struct PhysTestVehicleParams
{
    math::Dir3 position{0.0f, 0.0f, 10.0f}; // the chassis's centre; its axes are the world's
    float gravity = -98.0f;                 // along z
    float mass = 100.0f;
    unsigned int geom_id = 0x100u;
};

// Wheels 0 and 1 are the front pair, 2 and 3 the rear; even wheels on the left (+y), odd on the right.
// The chassis faces +x with z up; a wheel's spin is positive rolling forward.
struct PhysTestVehicle
{
    static constexpr int kWheels = 4;
    // The chassis box's half extents, and where the wheels sit under it.
    static constexpr float kHalfLength = 20.0f;
    static constexpr float kHalfWidth = 10.0f;
    static constexpr float kHalfHeight = 5.0f;
    static constexpr float kWheelBase = 14.0f;  // the axles at +-kWheelBase along x
    static constexpr float kWheelTrack = 9.0f;  // the wheels at +-kWheelTrack along y
    static constexpr float kWheelRadius = 4.0f; // the wheel centres at the chassis's bottom face
    static constexpr float kHardLimit = 7.0f;
    // How far the suspension sinks under the chassis's weight at rest.
    static constexpr float kRestCompression = 2.0f;

    PhysTestVehicle() : shape(math::Dir3(kHalfLength, kHalfWidth, kHalfHeight)) {}
    PhysTestVehicle(const PhysTestVehicle&) = delete;
    PhysTestVehicle& operator=(const PhysTestVehicle&) = delete;

    // The chassis's height above the ground when it rests on its suspension.
    static float RestHeight() { return kHalfHeight + kWheelRadius - kRestCompression; }

    // Every wheel driven toward the spin, with a drive strength in units of the chassis's weight per unit
    // of speed error at the contact.
    void Drive(float spin, float strength);
    // Every wheel braked with at most `share` of a quarter of the chassis's weight as force.
    void Brake(float share);
    void RollFree();
    // Steers as the game's vehicle does: the front wheels' axles turned toward the turning centre on the
    // rear axle's line (angle positive to the left), every wheel's desired spin scaled by its distance from
    // that centre over the front point's, and the drive strengths by the same ratios normalised to a mean of
    // 1. An angle within 0.005 of 0 puts the axles and ratios back.
    void Steer(float angle);
    // The orientation keeper on (a roll and pitch damper and uprighting, both ten times the chassis's mass)
    // or off (nothing at all).
    void KeepUpright(bool on);

    PhysKitBox shape;
    rigid_body* chassis = nullptr;
    broad_phase_info* member = nullptr;
    broad_phase_group* group = nullptr;
    rb_vehicle_model model{};
    rigid_body_constraint_wheel* wheels[kWheels] = {};
    rigid_body_constraint_custom_orientation* keeper = nullptr; // off after the build
    float mass = 0.0f;
    float weight = 0.0f; // the chassis's mass times |gravity|
};

// Builds the vehicle into the started world: one body, one broad-phase entry and group, four wheels and
// one custom orientation constraint. False when a pool is exhausted (the vehicle is then unusable).
bool PhysTestVehicleBuild(PhysTestVehicle* v, const PhysTestVehicleParams& params = {});
