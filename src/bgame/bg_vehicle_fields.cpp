// The vehicle definition field table and the conversion of its vehicle-specific kinds. The server and
// the client parse vehicle files with the same table, so both read identical definitions.
#include "bgame/bg_vehicle_fields.h"

#include "core/com_names.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "vehicle/veh_info.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

// Turns the text of a vehicle file into a vehicle_info_t by way of a table whose rows pair a key
// with a member's byte offset and a kind. VEH_GetFileName builds and checks the path,
// VEH_ParseFields walks the table over the text, and the kinds the general parser does not know
// come back to VEH_ParseSpecificField. Mantle angles are stored as plain degrees at that point, so
// VEH_ConvertMantleAngles has to run after each parse. A row's kind must match the type of its
// member, since values are written through the raw offset.
#define VEH_FIELD(member) static_cast<int>(offsetof(vehicle_info_t, member))

// "maxSpeed" and "accel" each fill two rows: the script-driven movement's limits and the wheeled model's.
// "texureScroll" and "texureScrollScale" are spelled as the vehicle files spell them.
const cspField_t s_vehicleFields[VEH_FIELD_COUNT] = {
    {"type", VEH_FIELD(type), VFT_TYPE},
    {"steerWheels", VEH_FIELD(steerWheels), CSF_BOOL},
    {"texureScroll", VEH_FIELD(texScroll), CSF_BOOL},
    {"quadBarrel", VEH_FIELD(quadBarrel), CSF_BOOL},
    {"bulletDamage", VEH_FIELD(bulletDamage), CSF_BOOL},
    {"armorPiercingDamage", VEH_FIELD(armorPiercingDamage), CSF_BOOL},
    {"grenadeDamage", VEH_FIELD(grenadeDamage), CSF_BOOL},
    {"projectileDamage", VEH_FIELD(projectileDamage), CSF_BOOL},
    {"projectileSplashDamage", VEH_FIELD(projectileSplashDamage), CSF_BOOL},
    {"heavyExplosiveDamage", VEH_FIELD(heavyExplosiveDamage), CSF_BOOL},
    {"isDrivable", VEH_FIELD(isDrivable), CSF_BOOL},
    {"numberOfSeats", VEH_FIELD(numberOfSeats), CSF_INT},
    {"numberOfGunners", VEH_FIELD(numberOfGunners), CSF_INT},
    {"noSwitchToDriver", VEH_FIELD(noSwitchToDriver), CSF_BOOL},
    {"driverControlledGunPos", VEH_FIELD(driverControlledGunPos), CSF_INT},
    {"texureScrollScale", VEH_FIELD(texScrollScale), CSF_FLOAT},
    {"wheelRotRate", VEH_FIELD(wheelRotRate), CSF_FLOAT},
    {"maxSpeed", VEH_FIELD(maxSpeed), VFT_MPH_TO_INCHES_PER_SEC},
    {"accel", VEH_FIELD(accel), VFT_MPH_TO_INCHES_PER_SEC},
    {"rotRate", VEH_FIELD(rotRate), CSF_FLOAT},
    {"rotAccel", VEH_FIELD(rotAccel), CSF_FLOAT},
    {"collisionDamage", VEH_FIELD(collisionDamage), CSF_FLOAT},
    {"collisionSpeed", VEH_FIELD(collisionSpeed), VFT_MPH_TO_INCHES_PER_SEC},
    {"suspensionTravel", VEH_FIELD(suspensionTravel), CSF_FLOAT},
    {"maxBodyPitch", VEH_FIELD(maxBodyPitch), CSF_FLOAT},
    {"maxBodyRoll", VEH_FIELD(maxBodyRoll), CSF_FLOAT},
    {"turretWeapon", VEH_FIELD(turretWeapon), CSF_CALLBACK_STRING},
    {"turretHorizSpanLeft", VEH_FIELD(turretHorizSpanLeft), CSF_FLOAT},
    {"turretHorizSpanRight", VEH_FIELD(turretHorizSpanRight), CSF_FLOAT},
    {"turretVertSpanUp", VEH_FIELD(turretVertSpanUp), CSF_FLOAT},
    {"turretVertSpanDown", VEH_FIELD(turretVertSpanDown), CSF_FLOAT},
    {"turretRotRate", VEH_FIELD(turretRotRate), CSF_FLOAT},
    {"turretClampPlayerView", VEH_FIELD(turretClampPlayerView), CSF_BOOL},
    {"gunnerWeapon", VEH_FIELD(gunnerWeapon[0]), CSF_CALLBACK_STRING},
    {"gunnerWeapon1", VEH_FIELD(gunnerWeapon[1]), CSF_CALLBACK_STRING},
    {"gunnerWeapon2", VEH_FIELD(gunnerWeapon[2]), CSF_CALLBACK_STRING},
    {"gunnerWeapon3", VEH_FIELD(gunnerWeapon[3]), CSF_CALLBACK_STRING},
    {"gunnerRotRate", VEH_FIELD(gunnerRotRate), CSF_FLOAT},
    {"lowIdleSnd", VEH_FIELD(sndNames[0]), CSF_CALLBACK_STRING},
    {"highIdleSnd", VEH_FIELD(sndNames[1]), CSF_CALLBACK_STRING},
    {"lowEngineSnd", VEH_FIELD(sndNames[2]), CSF_CALLBACK_STRING},
    {"highEngineSnd", VEH_FIELD(sndNames[3]), CSF_CALLBACK_STRING},
    {"turretSpinSnd", VEH_FIELD(sndNames[4]), CSF_CALLBACK_STRING},
    {"turretStopSnd", VEH_FIELD(sndNames[5]), CSF_CALLBACK_STRING},
    {"engineModLoopSnd", VEH_FIELD(sndNames[6]), CSF_CALLBACK_STRING},
    {"engineModLoopSndPlyr", VEH_FIELD(sndNames[7]), CSF_CALLBACK_STRING},
    {"engineModLoopLoadSnd", VEH_FIELD(sndNames[8]), CSF_CALLBACK_STRING},
    {"engineModLoopLoadSndPlyr", VEH_FIELD(sndNames[9]), CSF_CALLBACK_STRING},
    {"tankBodyDmgLeftSnd", VEH_FIELD(sndNames[10]), CSF_CALLBACK_STRING},
    {"tankBodyDmgRightSnd", VEH_FIELD(sndNames[11]), CSF_CALLBACK_STRING},
    {"tankGrindLeftSnd", VEH_FIELD(sndNames[12]), CSF_CALLBACK_STRING},
    {"tankGrindRightSnd", VEH_FIELD(sndNames[13]), CSF_CALLBACK_STRING},
    {"tankGrindLeftDmgSnd", VEH_FIELD(sndNames[14]), CSF_CALLBACK_STRING},
    {"tankGrindRightDmgSnd", VEH_FIELD(sndNames[15]), CSF_CALLBACK_STRING},
    {"wheelMtrlSndSoft", VEH_FIELD(sndNames[16]), CSF_CALLBACK_STRING},
    {"numWheelMtrlSndSoft", VEH_FIELD(wheelMtrlSndCounts[0]), CSF_INT},
    {"wheelMtrlSndHard", VEH_FIELD(sndNames[17]), CSF_CALLBACK_STRING},
    {"numWheelMtrlSndHard", VEH_FIELD(wheelMtrlSndCounts[1]), CSF_INT},
    {"tankBoostPerkSnd", VEH_FIELD(sndNames[18]), CSF_CALLBACK_STRING},
    {"tankBoostPerkSndPlyr", VEH_FIELD(sndNames[19]), CSF_CALLBACK_STRING},
    {"engineSndSpeed", VEH_FIELD(engineSndSpeed), VFT_MPH_TO_INCHES_PER_SEC},
    {"engineModLoopNaturalRPMs", VEH_FIELD(engineModLoopNaturalRPMs), CSF_FLOAT},
    {"idleRPMs", VEH_FIELD(idleRPMs), CSF_FLOAT},
    {"gear1MinRPMs", VEH_FIELD(gear1MinRPMs), CSF_FLOAT},
    {"gear1MaxRPMs", VEH_FIELD(gear1MaxRPMs), CSF_FLOAT},
    {"gearChangeMPH", VEH_FIELD(gearChangeMPH), CSF_FLOAT},
    {"gear2MinRPMs", VEH_FIELD(gear2MinRPMs), CSF_FLOAT},
    {"gear2MaxRPMs", VEH_FIELD(gear2MaxRPMs), CSF_FLOAT},
    {"engineModLoopModRate", VEH_FIELD(engineModLoopModRate), CSF_FLOAT},
    {"engineModLoopAttenuation", VEH_FIELD(engineModLoopAttenuation), CSF_FLOAT},
    {"engineModLoopCrossfadeLoadScale", VEH_FIELD(engineModLoopCrossfadeLoadScale), CSF_FLOAT},
    {"engineModLoopCrossfadeDamageScale", VEH_FIELD(engineModLoopCrossfadeDamageScale), CSF_FLOAT},
    {"trackLengthInches", VEH_FIELD(trackLengthInches), CSF_INT},
    {"clacksCurveDamageStart", VEH_FIELD(clacksCurveDamageStart), CSF_FLOAT},
    {"clacksCurveDamageEnd", VEH_FIELD(clacksCurveDamageEnd), CSF_FLOAT},
    {"clacksCurveMaxOmitted", VEH_FIELD(clacksCurveMaxOmitted), CSF_FLOAT},
    {"treadGrindAttenuation", VEH_FIELD(treadGrindAttenuation), CSF_FLOAT},
    {"treadDamageLoopHealthRatio", VEH_FIELD(treadDamageLoopHealthRatio), CSF_FLOAT},
    {"animType", VEH_FIELD(animType), CSF_INT},
    {"animSet", VEH_FIELD(animSet), CSF_CALLBACK_STRING},
    {"mantleAngleFront", VEH_FIELD(mantleAngles[0]), CSF_FLOAT},
    {"mantleAngleBack", VEH_FIELD(mantleAngles[1]), CSF_FLOAT},
    {"mantleAngleLeft", VEH_FIELD(mantleAngles[2]), CSF_FLOAT},
    {"mantleAngleRight", VEH_FIELD(mantleAngles[3]), CSF_FLOAT},
    {"isFerrox", VEH_FIELD(isFerrox), CSF_BOOL},
    {"maxSpeed", VEH_FIELD(ferroxVehParams.m_speed_max), VFT_MPH_TO_INCHES_PER_SEC},
    {"accel", VEH_FIELD(ferroxVehParams.m_accel_max), VFT_MPH_TO_INCHES_PER_SEC},
    {"ferrox_steer_angle_max", VEH_FIELD(ferroxVehParams.m_steer_angle_max), CSF_FLOAT},
    {"ferrox_steer_speed", VEH_FIELD(ferroxVehParams.m_steer_speed), CSF_FLOAT},
    {"ferrox_body_mass", VEH_FIELD(ferroxVehParams.m_body_mass), VFT_THOUSANDTHS},
    {"ferrox_wheel_radius", VEH_FIELD(ferroxVehParams.m_wheel_radius), CSF_FLOAT},
    {"ferrox_susp_adj", VEH_FIELD(ferroxVehParams.m_susp_adj), CSF_FLOAT},
    {"ferrox_susp_spring_k", VEH_FIELD(ferroxVehParams.m_susp_spring_k), CSF_FLOAT},
    {"ferrox_susp_damp_k", VEH_FIELD(ferroxVehParams.m_susp_damp_k), CSF_FLOAT},
    {"ferrox_susp_hard_limit", VEH_FIELD(ferroxVehParams.m_susp_hard_limit), CSF_FLOAT},
    {"ferrox_tire_damp_hand", VEH_FIELD(ferroxVehParams.m_tire_damp_hand), CSF_FLOAT},
    {"ferrox_tire_damp_brake", VEH_FIELD(ferroxVehParams.m_tire_damp_brake), CSF_FLOAT},
    {"ferrox_tire_damp_coast", VEH_FIELD(ferroxVehParams.m_tire_damp_coast), CSF_FLOAT},
    {"ferrox_tire_fric_brake", VEH_FIELD(ferroxVehParams.m_tire_fric_brake), CSF_FLOAT},
    {"ferrox_tire_fric_hand_brake", VEH_FIELD(ferroxVehParams.m_tire_fric_hand_brake), CSF_FLOAT},
    {"ferrox_tire_fric_fwd", VEH_FIELD(ferroxVehParams.m_tire_fric_fwd), CSF_FLOAT},
    {"ferrox_tire_fric_side", VEH_FIELD(ferroxVehParams.m_tire_fric_side), CSF_FLOAT},
    {"ferrox_roll_stability", VEH_FIELD(ferroxVehParams.m_roll_stability), CSF_FLOAT},
    {"ferrox_roll_resistance", VEH_FIELD(ferroxVehParams.m_roll_resistance), CSF_FLOAT},
    {"ferrox_upright_strength", VEH_FIELD(ferroxVehParams.m_upright_strength), CSF_FLOAT},
    {"ferrox_tilt_fakey", VEH_FIELD(ferroxVehParams.m_tilt_fakey), CSF_FLOAT},
    {"ferrox_traction_type", VEH_FIELD(ferroxVehParams.m_traction_type), VFT_TRACTION_TYPE},
    {"ferrox_peel_out_max_speed", VEH_FIELD(ferroxVehParams.m_peel_out_max_speed), CSF_FLOAT},
    {"ferrox_inertia_scale_x", VEH_FIELD(ferroxVehParams.m_inertia_scale_x), CSF_FLOAT},
    {"ferrox_reverse_scale", VEH_FIELD(ferroxVehParams.m_reverse_scale), CSF_FLOAT},
    {"ferrox_water_speed_max", VEH_FIELD(ferroxVehParams.m_water_speed_max), CSF_FLOAT},
    {"ferrox_water_accel_max", VEH_FIELD(ferroxVehParams.m_water_accel_max), CSF_FLOAT},
    {"ferrox_water_turn_accel", VEH_FIELD(ferroxVehParams.m_water_turn_accel), CSF_FLOAT},
    {"ferrox_water_turn_speed_max", VEH_FIELD(ferroxVehParams.m_water_turn_speed_max), CSF_FLOAT},
    {"ferrox_bbox_min_x", VEH_FIELD(ferroxVehParams.m_bbox_min[0]), CSF_FLOAT},
    {"ferrox_bbox_min_y", VEH_FIELD(ferroxVehParams.m_bbox_min[1]), CSF_FLOAT},
    {"ferrox_bbox_min_z", VEH_FIELD(ferroxVehParams.m_bbox_min[2]), CSF_FLOAT},
    {"ferrox_bbox_max_x", VEH_FIELD(ferroxVehParams.m_bbox_max[0]), CSF_FLOAT},
    {"ferrox_bbox_max_y", VEH_FIELD(ferroxVehParams.m_bbox_max[1]), CSF_FLOAT},
    {"ferrox_bbox_max_z", VEH_FIELD(ferroxVehParams.m_bbox_max[2]), CSF_FLOAT},
    {"ferrox_mass_center_offset_x", VEH_FIELD(ferroxVehParams.m_mass_center_offset[0]), CSF_FLOAT},
    {"ferrox_mass_center_offset_y", VEH_FIELD(ferroxVehParams.m_mass_center_offset[1]), CSF_FLOAT},
    {"ferrox_mass_center_offset_z", VEH_FIELD(ferroxVehParams.m_mass_center_offset[2]), CSF_FLOAT},
    {"ferrox_buoyancybox_min_x", VEH_FIELD(ferroxVehParams.m_buoyancybox_min[0]), CSF_FLOAT},
    {"ferrox_buoyancybox_min_y", VEH_FIELD(ferroxVehParams.m_buoyancybox_min[1]), CSF_FLOAT},
    {"ferrox_buoyancybox_min_z", VEH_FIELD(ferroxVehParams.m_buoyancybox_min[2]), CSF_FLOAT},
    {"ferrox_buoyancybox_max_x", VEH_FIELD(ferroxVehParams.m_buoyancybox_max[0]), CSF_FLOAT},
    {"ferrox_buoyancybox_max_y", VEH_FIELD(ferroxVehParams.m_buoyancybox_max[1]), CSF_FLOAT},
    {"ferrox_buoyancybox_max_z", VEH_FIELD(ferroxVehParams.m_buoyancybox_max[2]), CSF_FLOAT},
};
static_assert(std::size(s_vehicleFields) == VEH_FIELD_COUNT);
// The row count handed to the parser together with the table. The extern declaration in the header
// gives this const external linkage, so other sources can use it.
const int s_numVehicleFields = VEH_FIELD_COUNT;

// The rows of the four mantle angles, in the order of vehicle_info_t::mantleAngles.
constexpr int VEH_MANTLE_FIELD_FIRST = 80;

#ifdef BRANDVELL_TEST_HOOKS
// Null until a test assigns it, as a global without an initialiser, so VEH_ParseFields uses
// VEH_ParseSpecificField by default.
int (*veh_parseSpecificFieldHook)(unsigned char* pStruct, const char* pValue, int fieldType, int offset);
#endif

// ORDER: vehicle_info_t::type
const char* const s_vehicleTypeNames[VEH_TYPE_COUNT] = {"4 wheel", "tank",      "plane",
                                                        "boat",    "artillery", "helicopter"};
// ORDER: TractionType
const char* const s_tractionTypeNames[NUM_TRACTION_TYPES] = {"TRACTION_TYPE_FRONT", "TRACTION_TYPE_BACK",
                                                             "TRACTION_TYPE_ALL_WD"};

namespace
{
// The index of the first name equal to value ignoring case, or -1.
template <size_t N> int VEH_FindName(const char* const (&names)[N], const char* value)
{
    // N is deduced from the array, so the search covers the whole table without a separate count.
    // The index found becomes the stored value, which is why the order of the names must match the
    // enumeration: "Tank" gives 1 in s_vehicleTypeNames.
    for (size_t i = 0; i < N; ++i)
    {
        // I_stricmp returns 0 for equal strings, hence the negation.
        if (!I_stricmp(value, names[i]))
            return static_cast<int>(i);
    }
    // No valid index is negative, so callers test for a result below 0.
    return -1;
}

// The type of value decides how many bytes are written at the offset, so callers cast to the exact
// width of the member. Passing the double that atof yields would write eight bytes and run over
// the member behind a float.
template <class T> void VEH_StoreMember(unsigned char* pStruct, int offset, T value)
{
    // Copying bytes avoids forming a typed pointer from a byte address, so neither alignment nor
    // aliasing rules come into play.
    memcpy(pStruct + offset, &value, sizeof(value));
}
} // namespace

// Called back by the field-table parser with the kind and offset of one row. It returns 1 once the
// value is stored; the record is changed only at the given offset.
int VEH_ParseSpecificField(unsigned char* pStruct, const char* pValue, int fieldType, int offset)
{
    switch (fieldType)
    {
    case VFT_TYPE:
    {
        const int type = VEH_FindName(s_vehicleTypeNames, pValue);
        // The error below has to leave this function: going on would store -1 as the type, an
        // index outside the name table.
        if (type < 0)
        {
            // The rejected name is printed here because the drop message that follows is a fixed
            // text without it.
            Com_PrintError(CON_CHANNEL_ERROR, "vehicle type '%s' is none of the known types\n", pValue);
            Com_Error(ERR_DROP, PLAIN_TEXT "Unknown vehicle type [s]\n");
        }
        // The type member is a short, so exactly two bytes are written. "helicopter" is stored as
        // 5.
        VEH_StoreMember(pStruct, offset, static_cast<int16_t>(type));
        return 1;
    }
    case VFT_TRACTION_TYPE:
    {
        const int traction = VEH_FindName(s_tractionTypeNames, pValue);
        // As with the vehicle type, execution must not continue past the error, or -1 would be
        // stored as the traction type.
        if (traction < 0)
        {
            Com_PrintError(CON_CHANNEL_ERROR, "traction type '%s' is none of the known types\n", pValue);
            Com_Error(ERR_DROP, PLAIN_TEXT "Unknown traction type [s]\n");
        }
        // Traction is stored as four bytes, unlike the two bytes of the vehicle type.
        // "TRACTION_TYPE_ALL_WD" is stored as 2.
        VEH_StoreMember(pStruct, offset, static_cast<int32_t>(traction));
        return 1;
    }
    case VFT_MPH_TO_INCHES_PER_SEC:
        // A mile has 63360 inches and an hour 3600 seconds, which gives the factor 17.6: a value
        // of 60 is stored as 1056. atof yields 0 for text that does not begin with a number, so
        // such a value becomes a speed of 0 without an error.
        VEH_StoreMember(pStruct, offset, static_cast<float>(atof(pValue) * 17.6));
        return 1;
    case VFT_THOUSANDTHS:
        // The file gives the value a thousand times larger than the record holds it: 5000 is
        // stored as 5. Text that is no number is stored as 0 here too.
        VEH_StoreMember(pStruct, offset, static_cast<float>(atof(pValue) * 0.001));
        return 1;
    // Reached when a table row carries a kind that has no case above, for instance after a new
    // kind was added to vehFieldType_t but not here.
    default:
        Com_Error(ERR_DROP, PLAIN_TEXT "Bad vehicle field type %i\n", fieldType);
        return 0;
    }
}

// Returns only when the name passes both checks; a refused name ends in the drop error at the
// bottom. fileName must have room for VEH_FILE_NAME_LEN bytes, whatever the length of the name.
void VEH_GetFileName(const char* name, char* fileName, int channel)
{
    // A null name is handled as an empty one, because strlen and the %s below need a real string.
    if (!name)
        name = "";
    // The length is taken from the full name, since the formatted path may already be cut short
    // and could not show that the name was too long.
    const size_t length = strlen(name);
    // The path is written before the checks because the error at the bottom quotes it. snprintf
    // cuts an overlong name and still terminates the buffer. A name of 63 characters just fits: 9
    // for "vehicles/", 63 for the name and 1 for the terminator make 73.
    std::snprintf(fileName, VEH_FILE_NAME_LEN, "vehicles/%s", name);
    // Each failed check prints its own reason and then falls through to the shared error; only the
    // last branch returns. A name that fails both checks is reported as no plain file name.
    if (!Com_IsSafeName(name, COM_NAME_PLAIN))
        Com_PrintError(channel, "Vehicle name '%s' is no plain file name\n", name);
    else if (length >= VEH_NAME_LEN)
        Com_PrintError(channel, "Vehicle name '%s' is longer than %d characters\n", name, VEH_NAME_LEN - 1);
    else
        return;
    // The path shown here may be truncated for an overlong name; the full name is in the line
    // printed before.
    Com_Error(ERR_DROP, PLAIN_TEXT "Could not load %s file [%s]\n", "vehicle file", fileName);
}

// Members whose keys are absent or empty in text keep what they held, so a reload with a partial
// body changes only what it names. A key used by two rows fills both: a maxSpeed of 30 puts 528
// into maxSpeed and into ferroxVehParams.m_speed_max. The caller's parseStrcpy handles the
// strings, and the caller must convert the mantle angles afterwards.
bool VEH_ParseFields(vehicle_info_t* info, const char* text, void (*parseStrcpy)(unsigned char*, const char*))
{
    int (*parseSpecific)(unsigned char*, const char*, int, int) = VEH_ParseSpecificField;
#ifdef BRANDVELL_TEST_HOOKS
    if (veh_parseSpecificFieldHook)
        parseSpecific = veh_parseSpecificFieldHook;
#endif
    // The table offsets count bytes from the start of the record, so it is passed as a byte
    // pointer. VFT_NUM_FIELD_TYPES is the upper bound of the kinds, and must stay above each kind
    // used in the table.
    return ParseConfigStringToStruct(reinterpret_cast<unsigned char*>(info), s_vehicleFields,
                                     s_numVehicleFields, text, VFT_NUM_FIELD_TYPES, parseSpecific,
                                     parseStrcpy);
}

// Replaces degrees by cosines in place, so it must run exactly once for each value parsed; a
// second run would take the cosine of a cosine. After a reload, onlyGivenIn must be the same text
// that VEH_ParseFields read. With null all the angles are converted, and one left at 0 by a
// cleared record becomes 1.
void VEH_ConvertMantleAngles(vehicle_info_t* info, const char* onlyGivenIn)
{
    constexpr float DEG_TO_RAD = 0.017453292f;
    for (int i = 0; i < 4; ++i)
    {
        // The key name comes from the same table row the parser used, so the two cannot disagree
        // on its spelling.
        const cspField_t& field = s_vehicleFields[VEH_MANTLE_FIELD_FIRST + i];
        // Ties the fixed row number to the table: the mantle rows must stay consecutive, in array
        // order, beginning at row 80. A row inserted above them requires VEH_MANTLE_FIELD_FIRST to
        // move with it. The check disappears in builds that define NDEBUG.
        assert(field.iOffset == VEH_FIELD(mantleAngles) + i * static_cast<int>(sizeof(float)));
        // The parser skips a key that is absent or empty, so the same test tells what it wrote.
        if (onlyGivenIn && !Info_ValueForKey(onlyGivenIn, field.szName)[0])
            continue;
        // An angle of 90 becomes the cosine of 45 degrees, about 0.707, and 180 becomes about 0. A
        // larger angle therefore gives a smaller stored value, which turns comparisons round.
        info->mantleAngles[i] = cosf(info->mantleAngles[i] * 0.5f * DEG_TO_RAD);
    }
}
