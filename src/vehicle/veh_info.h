// A vehicle definition as a vehicle file fills it, with the wheeled-vehicle tuning block inside it.
#pragma once

#include <cstdint>

constexpr int VEH_NAME_LEN = 64; // every string member: 63 characters and the terminator
constexpr int VEH_GUNNER_COUNT = 4;
constexpr int VEH_SOUND_COUNT = 20;

enum VehicleSeatPositions
{
    VEH_POS_NONE = -1,
    VEH_POS_DRIVER = 0,
    VEH_POS_GUNNER_1 = 1,
    VEH_POS_GUNNER_2 = 2,
    VEH_POS_GUNNER_3 = 3,
    VEH_POS_GUNNER_4 = 4,
    VEH_POS_PASSENGER_1 = 5,
    VEH_POS_PASSENGER_2 = 6,
    VEH_POS_PASSENGER_3 = 7,
    VEH_POS_PASSENGER_4 = 8,
    VEH_POS_MANTLE = 9,
    NUM_VEHICLE_POSITIONS = 10,
};

enum TractionType
{
    TRACTION_TYPE_FRONT = 0,
    TRACTION_TYPE_BACK = 1,
    TRACTION_TYPE_ALL_WD = 2,
    NUM_TRACTION_TYPES = 3,
};

// The tuning of one kind of wheeled vehicle. A loaded definition is cleared before it is parsed, so a key
// its file leaves out leaves the member at zero.
struct VehicleParameter
{
    float m_speed_max; // inches per second
    float m_accel_max;
    float m_reverse_scale;
    float m_steer_angle_max; // radians
    float m_steer_speed;     // radians per second
    float m_wheel_radius;
    float m_susp_spring_k;
    float m_susp_damp_k;
    float m_susp_adj;
    float m_susp_hard_limit;
    float m_tire_fric_fwd;
    float m_tire_fric_side;
    float m_tire_fric_brake;
    float m_tire_fric_hand_brake;
    float m_body_mass;
    float m_roll_stability;
    float m_roll_resistance;
    float m_upright_strength;
    float m_tilt_fakey;
    float m_peel_out_max_speed;
    float m_inertia_scale_x;
    float m_tire_damp_coast;
    float m_tire_damp_brake;
    float m_tire_damp_hand;
    TractionType m_traction_type;
    char m_name[VEH_NAME_LEN];
    float m_bbox_min[3];
    float m_bbox_max[3];
    float m_mass_center_offset[3];
    float m_buoyancybox_min[3];
    float m_buoyancybox_max[3];
    float m_water_speed_max;
    float m_water_accel_max;
    float m_water_turn_accel;
    float m_water_turn_speed_max;
};

struct vehicle_info_t
{
    char name[VEH_NAME_LEN]; // the definition's name, not read from the file
    int16_t type;            // index into the vehicle type names
    int steerWheels;
    int texScroll;
    int quadBarrel;
    int bulletDamage;
    int armorPiercingDamage;
    int grenadeDamage;
    int projectileDamage;
    int projectileSplashDamage;
    int heavyExplosiveDamage;
    int isDrivable;
    int numberOfSeats;
    int numberOfGunners;
    int noSwitchToDriver;
    int driverControlledGunPos;
    float texScrollScale;
    float wheelRotRate;
    float maxSpeed; // inches per second
    float accel;
    float rotRate; // degrees per second
    float rotAccel;
    float maxBodyPitch;
    float maxBodyRoll;
    float collisionDamage;
    float collisionSpeed; // inches per second
    float suspensionTravel;
    char turretWeapon[VEH_NAME_LEN];
    float turretHorizSpanLeft;
    float turretHorizSpanRight;
    float turretVertSpanUp;
    float turretVertSpanDown;
    float turretRotRate;
    int turretClampPlayerView;
    char gunnerWeapon[VEH_GUNNER_COUNT][VEH_NAME_LEN];
    uint8_t gunnerWeaponIndex[VEH_GUNNER_COUNT];
    float gunnerRotRate;
    float gunnerRestAngles[VEH_GUNNER_COUNT][2]; // pitch, yaw
    char sndNames[VEH_SOUND_COUNT][VEH_NAME_LEN];
    uint16_t sndIndices[VEH_SOUND_COUNT];
    float engineSndSpeed;      // inches per second
    int wheelMtrlSndCounts[2]; // soft, hard
    float engineModLoopNaturalRPMs;
    float idleRPMs;
    float gear1MinRPMs;
    float gear1MaxRPMs;
    float gearChangeMPH;
    float gear2MinRPMs;
    float gear2MaxRPMs;
    float engineModLoopModRate;
    float engineModLoopAttenuation;
    float engineModLoopCrossfadeLoadScale;
    float engineModLoopCrossfadeDamageScale;
    int trackLengthInches;
    float clacksCurveDamageStart;
    float clacksCurveDamageEnd;
    float clacksCurveMaxOmitted;
    float treadGrindAttenuation;
    float treadDamageLoopHealthRatio;
    int animType;
    char animSet[VEH_NAME_LEN];
    float mantleAngles[4]; // front, back, left, right
    int isFerrox;
    VehicleParameter ferroxVehParams;
};

// The string copy of the vehicle loaders: every string member holds 64 bytes, so a longer value is cut
// at 63 characters.
void VEH_Strcpy(unsigned char* member, const char* text);

// The loaded vehicle definition of the index, or null.
vehicle_info_t* VEH_GetVehicleInfo(int index);
