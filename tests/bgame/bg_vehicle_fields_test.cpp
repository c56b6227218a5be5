// The vehicle definition field table: its 129 rows by kind, the keys that fill two members, the
// vehicle-specific conversions and their errors, and a whole definition parsed through the table.
#include "bgame/bg_vehicle_fields.h"
#include "core/info_string.h"
#include "support/test_support.h"
#include "vehicle/veh_info.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace
{
using VehicleFieldTest = EngineTest;

// Runs a backslash-separated key and value string through the real field table, conversion
// function and string copier. The record comes back even when parsing reports failure; a caller
// that cares passes ok to tell the two apart.
std::unique_ptr<vehicle_info_t> Parse(const std::string& info, bool* ok = nullptr)
{
    auto record = std::make_unique<vehicle_info_t>();
    // The parser writes only the members whose keys appear, so the clearing is what makes the
    // others read as zero.
    memset(record.get(), 0, sizeof(vehicle_info_t));
    const bool parsed = ParseConfigStringToStruct(reinterpret_cast<unsigned char*>(record.get()),
                                                  s_vehicleFields, s_numVehicleFields, info.c_str(),
                                                  VFT_NUM_FIELD_TYPES, VEH_ParseSpecificField, VEH_Strcpy);
    if (ok)
        *ok = parsed;
    return record;
}

// Bytes a row of the given kind takes up in the record, used to check that its end stays inside
// the structure. Named strings take a whole VEH_NAME_LEN buffer and the vehicle type two bytes; a
// new kind of another width needs a case here.
int SizeOfKind(int kind)
{
    switch (kind)
    {
    case CSF_CALLBACK_STRING:
        return VEH_NAME_LEN;
    case VFT_TYPE:
        return 2;
    default:
        return 4;
    }
}

TEST_F(VehicleFieldTest, TheTableHas129RowsByKindEachInAMemberOfItsOwn)
{
    // An assertion that ends the test, since the tallies below mean little for a table of another
    // length.
    ASSERT_EQ(s_numVehicleFields, 129);
    std::map<int, int> perKind;
    std::map<std::string, int> perKey;
    std::map<int, const char*> byOffset;
    for (const cspField_t& f : s_vehicleFields)
    {
        ++perKind[f.iFieldType];
        ++perKey[f.szName];
        SCOPED_TRACE(f.szName);
        EXPECT_GE(f.iOffset, static_cast<int>(offsetof(vehicle_info_t, type))); // never the name
        EXPECT_LE(f.iOffset + SizeOfKind(f.iFieldType), static_cast<int>(sizeof(vehicle_info_t)));
        // emplace fails when the offset is already taken and leaves the earlier entry in place, so
        // the message can name the key that got there first.
        EXPECT_TRUE(byOffset.emplace(f.iOffset, f.szName).second)
            << "shares a member with " << byOffset[f.iOffset];
    }
    // The counts add up to the 129 rows. Comparing whole maps also catches a row of a kind not
    // listed here. The six speed conversions are the two rows each of maxSpeed and accel, plus
    // collisionSpeed and engineSndSpeed.
    EXPECT_EQ(perKind, (std::map<int, int>{{CSF_CALLBACK_STRING, 26},
                                           {CSF_INT, 7},
                                           {CSF_BOOL, 13},
                                           {CSF_FLOAT, 74},
                                           {VFT_TYPE, 1},
                                           {VFT_TRACTION_TYPE, 1},
                                           {VFT_MPH_TO_INCHES_PER_SEC, 6},
                                           {VFT_THOUSANDTHS, 1}}));
    for (const auto& [key, count] : perKey)
        EXPECT_EQ(count, key == "maxSpeed" || key == "accel" ? 2 : 1) << key;
}

TEST_F(VehicleFieldTest, ADefinitionFillsTheMembersItsKeysName)
{
    // The keys cover each conversion at least once, and several members that are elements of
    // arrays. Key and member names can differ: texureScroll fills texScroll, and mantleAngleRight
    // fills mantleAngles[3].
    const std::unique_ptr<vehicle_info_t> v =
        Parse("\\type\\TANK\\maxSpeed\\10\\accel\\5\\collisionSpeed\\1\\engineSndSpeed\\2"
              "\\texureScroll\\3\\texureScrollScale\\0.5\\gunnerWeapon\\mg0\\gunnerWeapon3\\mg3"
              "\\lowIdleSnd\\idle\\wheelMtrlSndSoft\\soft\\numWheelMtrlSndSoft\\4\\wheelMtrlSndHard\\hard"
              "\\numWheelMtrlSndHard\\6\\tankBoostPerkSndPlyr\\boost\\mantleAngleFront\\30"
              "\\mantleAngleRight\\60\\ferrox_body_mass\\2500\\ferrox_traction_type\\TRACTION_TYPE_ALL_WD"
              "\\ferrox_bbox_max_y\\7.5\\ferrox_mass_center_offset_z\\-2\\ferrox_water_turn_speed_max\\9"
              "\\animSet\\tank_anims\\numberOfSeats\\3\\isFerrox\\-2\\quadBarrel\\0");
    EXPECT_EQ(v->type, 1);
    // Miles per hour become inches per second by 63360 / 3600 = 17.6, so 10 gives 176 and 5 gives
    // 88. One key has to reach both the vehicle's own member and the one in ferroxVehParams.
    EXPECT_FLOAT_EQ(v->maxSpeed, 176.0f);
    EXPECT_FLOAT_EQ(v->ferroxVehParams.m_speed_max, 176.0f);
    EXPECT_FLOAT_EQ(v->accel, 88.0f);
    EXPECT_FLOAT_EQ(v->ferroxVehParams.m_accel_max, 88.0f);
    EXPECT_FLOAT_EQ(v->collisionSpeed, 17.6f);
    EXPECT_FLOAT_EQ(v->engineSndSpeed, 35.2f);
    // Flags are reduced to 0 or 1: the 3 given here and the -2 given for isFerrox both read back
    // as 1.
    EXPECT_EQ(v->texScroll, 1);
    EXPECT_FLOAT_EQ(v->texScrollScale, 0.5f);
    EXPECT_STREQ(v->gunnerWeapon[0], "mg0");
    EXPECT_STREQ(v->gunnerWeapon[3], "mg3");
    EXPECT_STREQ(v->sndNames[0], "idle");
    EXPECT_STREQ(v->sndNames[16], "soft");
    EXPECT_STREQ(v->sndNames[17], "hard");
    EXPECT_STREQ(v->sndNames[19], "boost");
    EXPECT_EQ(v->wheelMtrlSndCounts[0], 4);
    EXPECT_EQ(v->wheelMtrlSndCounts[1], 6);
    EXPECT_FLOAT_EQ(v->mantleAngles[0], 30.0f);
    EXPECT_FLOAT_EQ(v->mantleAngles[3], 60.0f);
    // Thousandths: the 2500 in the text is stored as 2.5.
    EXPECT_FLOAT_EQ(v->ferroxVehParams.m_body_mass, 2.5f);
    EXPECT_EQ(v->ferroxVehParams.m_traction_type, TRACTION_TYPE_ALL_WD);
    EXPECT_FLOAT_EQ(v->ferroxVehParams.m_bbox_max[1], 7.5f);
    EXPECT_FLOAT_EQ(v->ferroxVehParams.m_mass_center_offset[2], -2.0f);
    EXPECT_FLOAT_EQ(v->ferroxVehParams.m_water_turn_speed_max, 9.0f);
    EXPECT_STREQ(v->animSet, "tank_anims");
    EXPECT_EQ(v->numberOfSeats, 3);
    EXPECT_EQ(v->isFerrox, 1);
    EXPECT_EQ(v->quadBarrel, 0);
    EXPECT_FLOAT_EQ(v->rotRate, 0.0f); // not named: as the loader cleared it
}

TEST_F(VehicleFieldTest, TypeNamesMatchIgnoringCase)
{
    // The position in this list is the expected type value, so the order matters: "4 wheel" is 0
    // and "Helicopter" is 5.
    const char* const names[] = {"4 wheel", "Tank", "PLANE", "boat", "artillery", "Helicopter"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Parse(std::string("\\type\\") + names[i])->type, i) << names[i];
    EXPECT_EQ(Parse("\\ferrox_traction_type\\traction_type_back")->ferroxVehParams.m_traction_type,
              TRACTION_TYPE_BACK);
}

TEST_F(VehicleFieldTest, UnknownTypeNamesAndKindsStopTheLoad)
{
    EXPECT_COM_ERROR(ERR_DROP, "\x15Unknown vehicle type [s]\n", Parse("\\type\\hovercraft"));
    EXPECT_COM_ERROR(ERR_DROP, "\x15Unknown traction type [s]\n", Parse("\\ferrox_traction_type\\six"));
    unsigned char record[8] = {};
    // The literal is split because a hex escape takes every hex digit that follows: joined, the B,
    // a and d of "Bad" would become part of \x15. Kind 16 goes straight to the conversion
    // function, without passing through the table.
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "Bad vehicle field type 16\n",
                     VEH_ParseSpecificField(record, "1", 16, 0));
}

TEST_F(VehicleFieldTest, AStringLongerThanItsMemberIsCutAt63Characters)
{
    const std::string longName(100, 'w');
    const std::unique_ptr<vehicle_info_t> v =
        Parse("\\turretWeapon\\" + longName + "\\turretHorizSpanLeft\\12");
    // Building a std::string reads up to the terminator, so this checks both the cut and that the
    // 63 characters are closed by a null.
    EXPECT_EQ(std::string(v->turretWeapon), longName.substr(0, 63));
    EXPECT_FLOAT_EQ(v->turretHorizSpanLeft, 12.0f); // the next member is whole
}

} // namespace
