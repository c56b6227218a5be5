// Script vehicles in a save's server body: the bytes of a record and of a level without vehicles, the
// sound indices of the definitions, a freed slot, a round trip of vehicles on a path, on a curve and with
// occupants, and the values a load refuses.
#include "veh_move_fixture.h"

#include "core/curve_manager.h"
#include "core/memfile.h"
#include "game/g_save_fields.h"
#include "game/g_save_memory.h"
#include "game/g_save_records.h"
#include "script/scr_stringlist.h"

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

// The vehicle record is not standard-layout only because of the wheel-trace visitor at its end.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
using Bytes = std::vector<uint8_t>;
constexpr int kSentinel = 0x5A0FF0A5;
constexpr size_t kRecordBytes = offsetof(scr_vehicle_s, ferroxVehicle);

class VehicleSaveTest : public VehicleMoveTest
{
  protected:
    void SetUp() override
    {
        VehicleMoveTest::SetUp();
        saveZone_.File("loud", "VEHICLEFILE\\type\\4 wheel\\lowIdleSnd\\idle\\turretStopSnd\\stop"
                               "\\tankBoostPerkSndPlyr\\boost");
        saveZone_.Load("vehicle_saves");
        cCurveManager::Reset();
        SaveMemory_InitializeSaveSystem();
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
    }

    void TearDown() override
    {
        if (paths_)
            G_FreeVehiclePaths();
        VehicleMoveTest::TearDown();
        cCurveManager::Reset();
        MemFile_FreeSaveBuffer();
    }

    static SaveGame* BeginWrite()
    {
        SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
        SaveMemory_InitializeGameSave(save);
        SaveMemory_StartSegment(save, 1, true);
        return save;
    }
    static void BeginRead(SaveGame* save)
    {
        SaveMemory_StartSegment(save, -1, true);
        MemoryFile* body = SaveMemory_GetServerMemoryFile(save);
        MemFile_InitForReading(body, false, false);
        MemFile_MoveToSegment(body, 1);
    }
    // The body is read from memory and never stored to a flash file, which this suite has none of.
    static void EndRead(SaveGame* save)
    {
        MemoryFile* body = SaveMemory_GetServerMemoryFile(save);
        body->flush = false;
        MemFile_FinalizeReading(body, false);
    }

    // The bytes the writer gave, up to the sentinel written after them.
    template <typename Fn> static Bytes Written(Fn write)
    {
        SaveGame* save = BeginWrite();
        write(save);
        G_SaveWriteInt(kSentinel, save);
        BeginRead(save);
        Bytes out;
        for (;;)
        {
            out.push_back(uint8_t(G_SaveReadByte(save)));
            if (out.size() >= 4 && out[out.size() - 4] == 0x5A && out[out.size() - 3] == 0x0F &&
                out[out.size() - 2] == 0xF0 && out[out.size() - 1] == 0xA5)
                break;
        }
        EndRead(save);
        out.resize(out.size() - 4);
        return out;
    }

    // Bytes laid into a fresh body and handed to the reader; the error it raised, if any.
    template <typename Fn> static CaughtComError Read(const Bytes& bytes, Fn read)
    {
        SaveGame* save = BeginWrite();
        SaveMemory_SaveWrite(bytes.data(), int(bytes.size()), save, true);
        G_SaveWriteInt(kSentinel, save);
        BeginRead(save);
        const CaughtComError error = CatchComError([&] { read(save); });
        if (!error.raised)
        {
            EXPECT_EQ(G_SaveReadInt(save), kSentinel) << "the reader took every byte and no more";
        }
        EndRead(save);
        return error;
    }

    static void WriteVehiclePart(SaveGame* save)
    {
        for (int i = 0; i < MAX_VEHICLES; ++i)
            WriteVehicle(&level.vehicles[i], save);
        G_SaveCurveInfo(save);
        G_SaveVehicleInfo(save);
    }
    static void ReadVehiclePart(SaveGame* save)
    {
        for (int i = 0; i < MAX_VEHICLES; ++i)
            ReadVehicle(&level.vehicles[i], save);
        G_LoadCurveInfo(save);
        G_LoadVehicleInfo(save);
    }

    static void PutBE(Bytes& b, size_t at, uint32_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            b[at + i] = uint8_t(v >> (8 * (width - 1 - i)));
    }
    static void Append(Bytes& b, const std::string& text, bool terminated)
    {
        b.insert(b.end(), text.begin(), text.end());
        if (terminated)
            b.push_back(0);
    }
    static const char* Text(uint16_t s) { return s ? SL_ConvertToString(s, SV) : ""; }

    // A straight path of four nodes along +x.
    void Path()
    {
        std::string blocks;
        for (int i = 0; i < 4; ++i)
        {
            blocks += "{ \"classname\" \"info_vehicle_node\" \"targetname\" \"n" + std::to_string(i) + "\"";
            if (i + 1 < 4)
                blocks += " \"target\" \"n" + std::to_string(i + 1) + "\"";
            blocks += " \"origin\" \"" + std::to_string(i * 1000) +
                      " 0 0\" \"lookahead\" \"1\" \"speed\" \"20\" }\n";
        }
        G_InitVehiclePaths();
        paths_ = true;
        SpawnMap(blocks);
        G_SetupVehiclePaths();
        ASSERT_EQ(VP_GetNodeCount(), 4);
    }

    VehicleZone saveZone_;
    bool paths_ = false;
};

// A hand-built record: its members big-endian at their places, everything else zero (the wheeled model
// and the wheel-trace cache not at all), the strings' texts in the order of the field table, then the
// definition's name after a length byte.
TEST_F(VehicleSaveTest, ARecordIsItsMembersBigEndianThenItsStringsThenItsDefinitionsName)
{
    auto* rec = new scr_vehicle_s{};
    rec->infoIdx = int16_t(VEH_GetVehicleInfoFromName("jeep"));
    rec->entNum = 5;
    rec->phys.origin[0] = 1.0f;
    rec->phys.curveID = -1;
    rec->moveState = VEH_MOVESTATE_PLANE_ONCURVE;
    rec->waitNode = -1;
    rec->turret.turretState = VEH_TURRET_MOVING;
    rec->hover.hoverGoalPos[2] = -2.0f;
    rec->seats[2]._occupantEntNum = ENTITYNUM_NONE;
    Scr_SetString(&rec->pathPos.switchNode[1].target, SL_GetString("n1", 0, SV), SV);
    Scr_SetString(&rec->lookAtText1, SL_GetString("look", 0, SV), SV);
    rec->lookAtEnt.setEnt(&g_entities[7]);
    rec->gunnerTargets[2].lookAtEnt.setEnt(&g_entities[9]);
    rec->vehicle_cache.hit_indices[0] = 77;

    const Bytes bytes = Written([&](SaveGame* save) { WriteVehicle(rec, save); });

    Bytes expected(4 + kRecordBytes, 0);
    expected[3] = 1;
    const auto at = [](size_t ofs) { return 4 + ofs; };
    PutBE(expected, at(offsetof(scr_vehicle_s, infoIdx)), uint32_t(rec->infoIdx), 2);
    PutBE(expected, at(offsetof(scr_vehicle_s, entNum)), 5, 4);
    PutBE(expected, at(offsetof(scr_vehicle_s, phys.origin)), 0x3F800000, 4);
    PutBE(expected, at(offsetof(scr_vehicle_s, phys.curveID)), 0xFFFFFFFF, 4);
    PutBE(expected, at(offsetof(scr_vehicle_s, moveState)), 3, 4);
    PutBE(expected, at(offsetof(scr_vehicle_s, waitNode)), 0xFFFF, 2);
    PutBE(expected, at(offsetof(scr_vehicle_s, turret.turretState)), 2, 4);
    PutBE(expected, at(offsetof(scr_vehicle_s, hover.hoverGoalPos[2])), 0xC0000000, 4);
    PutBE(expected, at(offsetof(scr_vehicle_s, seats[2])), 0x3FF, 4);
    PutBE(expected, at(offsetof(scr_vehicle_s, pathPos.switchNode[1].target)), 1, 2);
    PutBE(expected, at(offsetof(scr_vehicle_s, lookAtText1)), 1, 2);
    PutBE(expected, at(offsetof(scr_vehicle_s, lookAtEnt)), 8, 4);
    PutBE(expected, at(offsetof(scr_vehicle_s, gunnerTargets[2].lookAtEnt)), 10, 4);
    Append(expected, "n1", true);
    Append(expected, "look", true);
    expected.push_back(4);
    Append(expected, "jeep", false);
    EXPECT_EQ(bytes, expected);

    Scr_FreeVehicleFields(rec);
    rec->gunnerTargets[2].lookAtEnt.setEnt(nullptr);
    delete rec;
}

// Without vehicles: 64 zero flags, the 32 curves as the curve pool stores them, and no sound index, as
// the definitions loaded have no sounds.
TEST_F(VehicleSaveTest, ALevelWithoutVehiclesWritesItsFlagsAndCurvesOnly)
{
    VEH_GetVehicleInfoFromName("jeep");
    const Bytes bytes = Written(WriteVehiclePart);
    Bytes expected(4 * MAX_VEHICLES, 0);
    for (int id = 0; id < CURVE_POOL_SIZE; ++id)
    {
        uint8_t record[CURVE_RECORD_SIZE];
        cCurveManager::mCurves[id].WriteRecord(record);
        expected.insert(expected.end(), record, record + CURVE_RECORD_SIZE);
    }
    EXPECT_EQ(bytes, expected);
}

// A freed vehicle's slot keeps its old record, yet writes only its zero flag.
TEST_F(VehicleSaveTest, AFreedSlotWritesOnlyItsFlag)
{
    gentity_s* e = Vehicle("jeep", "vehicle_jeep", {10, 20, 0});
    scr_vehicle_s* veh = e->scr_vehicle;
    G_FreeVehicle(e);
    ASSERT_EQ(veh->entNum, ENTITYNUM_NONE);
    ASSERT_EQ(veh->phys.origin[0], 10.0f);
    EXPECT_EQ(Written([&](SaveGame* save) { WriteVehicle(veh, save); }), Bytes(4, 0));
}

// Three sounds give three indices, in slot order; a load puts indices read into the non-empty slots
// only, and one outside the permanent aliases leaves every definition as it was.
TEST_F(VehicleSaveTest, EachNonEmptySoundSlotWritesOneIndexAndALoadChecksThemAll)
{
    VEH_GetVehicleInfoFromName("jeep");
    vehicle_info_t* info = VEH_GetVehicleInfo(VEH_GetVehicleInfoFromName("loud"));
    const uint16_t idle = info->sndIndices[0];
    const uint16_t stop = info->sndIndices[5];
    const uint16_t boost = info->sndIndices[19];
    ASSERT_TRUE(idle && stop && boost);
    EXPECT_EQ(Written(G_SaveVehicleInfo), (Bytes{uint8_t(idle >> 8), uint8_t(idle), uint8_t(stop >> 8),
                                                 uint8_t(stop), uint8_t(boost >> 8), uint8_t(boost)}));

    const CaughtComError loaded = Read({0, 10, 0, 11, 0, 63}, G_LoadVehicleInfo);
    ASSERT_FALSE(loaded.raised) << loaded.message;
    uint16_t want[VEH_SOUND_COUNT] = {};
    want[0] = 10, want[5] = 11, want[19] = 63;
    EXPECT_EQ(std::memcmp(info->sndIndices, want, sizeof(want)), 0);

    for (const Bytes& bad :
         {Bytes{0, 1, 0, 2, 0, 64}, Bytes{0, 0, 0, 2, 0, 3}, Bytes{0xFF, 0xFF, 0, 2, 0, 3}})
    {
        const CaughtComError error = Read(bad, G_LoadVehicleInfo);
        EXPECT_TRUE(error.raised && error.message == "GAME_ERR_SAVEGAME_BAD") << error.message;
        EXPECT_EQ(std::memcmp(info->sndIndices, want, sizeof(want)), 0);
    }
}

// A helicopter on a path, a plane on its curve, a jeep with occupants and look-at references, and a car at
// rest: every record comes back as it was written; the wheeled model is gone and the wheel-trace cache
// empty until the next think traces every wheel again, and the helicopter and the plane go on.
TEST_F(VehicleSaveTest, VehiclesOnAPathOnACurveAndInSeatsComeBackWhole)
{
    Path();
    // Put on the path's first node as "attachpath" puts it (a helicopter: no wheels to plant), and started.
    gentity_s* truck = Spawned("heli", "vehicle_heli");
    scr_vehicle_s* tv = truck->scr_vehicle;
    G_VehSetUpPathPos(&tv->pathPos, 0);
    for (int i = 0; i < 3; ++i)
    {
        tv->phys.origin[i] = tv->phys.prevOrigin[i] = tv->pathPos.origin[i];
        tv->phys.angles[i] = tv->phys.prevAngles[i] = tv->pathPos.angles[i];
    }
    tv->flags |= VEH_FLAG_ON_PATH;
    tv->manualMode = 1;
    tv->manualSpeed = tv->speed = 352.0f;
    tv->manualAccel = 1e6f;
    Scr_SetString(&tv->pathPos.switchNode[0].name, SL_GetString("n2", 0, SV), SV);
    Scr_SetString(&tv->pathPos.switchNode[1].script_noteworthy, SL_GetString("x", 0, SV), SV);
    Step(truck);

    gentity_s* plane = Spawned("plane", "vehicle_plane", {0, 0, 500});
    scr_vehicle_s* pv = plane->scr_vehicle;
    Moving(plane, {1056, 0, 0});
    float goals[2][3] = {{2000, 600, 500}, {4000, 0, 700}};
    for (int k = 0; k < 3; ++k)
        pv->goalPosition[k] = goals[1][k];
    pv->manualSpeed = 1056;
    const float zero[3] = {0, 0, 0};
    VEH_GenerateCurveForPlane(plane, goals, 2, zero);
    pv->manualMode = 1;
    pv->phys.timeStep = 40.0f / pv->phys.curveLength;
    pv->flags |= VEH_FLAG_GOAL_MOVE;
    pv->moveState = VEH_MOVESTATE_PLANE_ONCURVE;
    Step(plane);
    ASSERT_GE(pv->phys.curveID, 0);

    gentity_s* jeep = Vehicle("jeep", "vehicle_jeep", {0, 500, 0});
    gentity_s* rider = G_Spawn();
    gentity_s* gunner = G_Spawn();
    VEH_SetSeatOccupantEntNum(jeep->scr_vehicle, 1, gunner->s.number);
    VEH_SetSeatOccupantEntNum(jeep->scr_vehicle, 5, rider->s.number);
    Scr_SetString(&jeep->scr_vehicle->lookAtText0, SL_GetString("VEHICLE_JEEP", 0, SV), SV);
    jeep->scr_vehicle->lookAtEnt.setEnt(rider);
    jeep->scr_vehicle->gunnerTargets[1].lookAtEnt.setEnt(gunner);
    jeep->scr_vehicle->targetEnt = rider->s.number;

    gentity_s* car = Spawned("defaultvehicle", "defaultvehicle", {0, -500, 0});
    ASSERT_GT(car->scr_vehicle->vehicle_cache.proximity_data.nprims, 0);

    struct Kept
    {
        scr_vehicle_s* veh;
        std::vector<uint8_t> image;
        std::vector<std::string> strings;
        gentity_s* lookAt;
        gentity_s* gunnerLookAt[VEH_MAX_GUNNERS];
        int16_t infoIdx;
    };
    std::vector<Kept> kept;
    const auto strings = [](const scr_vehicle_s* v)
    {
        std::vector<std::string> s;
        for (const saveField_t* f = vehicleFields; f->type != SF_NONE; ++f)
        {
            if (f->type == SF_STRING)
                s.emplace_back(
                    Text(*reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(v) + f->ofs)));
        }
        return s;
    };
    for (gentity_s* e : {truck, plane, jeep, car})
    {
        Kept k{e->scr_vehicle,
               std::vector<uint8_t>(kRecordBytes),
               strings(e->scr_vehicle),
               e->scr_vehicle->lookAtEnt.ent(),
               {},
               e->scr_vehicle->infoIdx};
        for (int g = 0; g < VEH_MAX_GUNNERS; ++g)
            k.gunnerLookAt[g] = e->scr_vehicle->gunnerTargets[g].lookAtEnt.ent();
        G_EncodeStructImage(&vehicleDesc, e->scr_vehicle, k.image.data());
        kept.push_back(std::move(k));
    }
    uint8_t curve[CURVE_RECORD_SIZE];
    cCurveManager::mCurves[pv->phys.curveID].WriteRecord(curve);

    SaveGame* save = BeginWrite();
    WriteVehiclePart(save);
    BeginRead(save);
    // What a load meets: records whose references were released, other values in the rest, and the
    // curve pool as a level start leaves it.
    for (Kept& k : kept)
    {
        Scr_FreeVehicleFields(k.veh);
        for (VehicleTarget& t : k.veh->gunnerTargets)
            t.lookAtEnt.setEnt(nullptr);
        k.veh->phys.origin[0] = 12345.0f;
        k.veh->infoIdx = 0;
        k.veh->vehicle_cache.hit_indices[0] = 3;
    }
    cCurveManager::Reset();
    const CaughtComError error = CatchComError([&] { ReadVehiclePart(save); });
    EndRead(save);
    ASSERT_FALSE(error.raised) << error.message;

    for (const Kept& k : kept)
    {
        std::vector<uint8_t> image(kRecordBytes);
        G_EncodeStructImage(&vehicleDesc, k.veh, image.data());
        EXPECT_EQ(image, k.image) << k.veh->entNum;
        EXPECT_EQ(strings(k.veh), k.strings);
        EXPECT_EQ(k.veh->lookAtEnt.ent(), k.lookAt);
        for (int g = 0; g < VEH_MAX_GUNNERS; ++g)
            EXPECT_EQ(k.veh->gunnerTargets[g].lookAtEnt.ent(), k.gunnerLookAt[g]);
        EXPECT_EQ(k.veh->infoIdx, k.infoIdx);
        EXPECT_EQ(k.veh->ferroxVehicle, nullptr);
        const vehicle_cache_t& cache = k.veh->vehicle_cache;
        EXPECT_EQ(cache.lastOrigin[0], FLT_MAX);
        EXPECT_EQ(cache.hit_indices[0], -1);
        EXPECT_EQ(cache.proximity_data.nprims, 0);
    }
    uint8_t curveBack[CURVE_RECORD_SIZE];
    cCurveManager::mCurves[pv->phys.curveID].WriteRecord(curveBack);
    EXPECT_EQ(std::memcmp(curve, curveBack, CURVE_RECORD_SIZE), 0);

    Step(car);
    EXPECT_GT(car->scr_vehicle->vehicle_cache.proximity_data.nprims, 0);
    for (int w = 0; w < 4; ++w)
        EXPECT_GE(car->scr_vehicle->vehicle_cache.hit_indices[w], 0) << w;
    const float truckX = truck->scr_vehicle->phys.origin[0];
    const float planeX = pv->phys.origin[0];
    Step(truck);
    Step(plane);
    EXPECT_GT(truck->scr_vehicle->phys.origin[0], truckX);
    EXPECT_GT(pv->phys.origin[0], planeX);
}

// Each value the game would index with, out of its range in an otherwise sound record, refuses the load
// and leaves a record the level's shutdown can free.
TEST_F(VehicleSaveTest, AValueOutOfItsRangeRefusesTheLoad)
{
    gentity_s* e = Vehicle("jeep", "vehicle_jeep");
    scr_vehicle_s* veh = e->scr_vehicle;
    const Bytes sound = Written([&](SaveGame* save) { WriteVehicle(veh, save); });
    ASSERT_EQ(sound.size(), 4 + kRecordBytes + 5);
    const CaughtComError fine = Read(sound, [&](SaveGame* save) { ReadVehicle(veh, save); });
    ASSERT_FALSE(fine.raised) << fine.message;

    struct Case
    {
        const char* what;
        size_t at; // in the bytes
        uint32_t value;
        int width;
    };
    const auto in = [](size_t ofs) { return 4 + ofs; };
    const size_t name = 4 + kRecordBytes;
    const Case cases[] = {
        {"an in-use flag of 2", 0, 2, 4},
        {"no entity", in(offsetof(scr_vehicle_s, entNum)), ENTITYNUM_NONE, 4},
        {"an entity that is no vehicle", in(offsetof(scr_vehicle_s, entNum)), 0, 4},
        {"an entity past the table", in(offsetof(scr_vehicle_s, entNum)), 4096, 4},
        {"a team past the teams", in(offsetof(scr_vehicle_s, team)), 5, 4},
        {"a move state past the states", in(offsetof(scr_vehicle_s, moveState)), 5, 4},
        {"a turret state past the states", in(offsetof(scr_vehicle_s, gunnerTurrets[3].turretState)), 3, 4},
        {"an occupant past the table", in(offsetof(scr_vehicle_s, seats[4])), 1024, 4},
        {"an occupant not in use", in(offsetof(scr_vehicle_s, seats[4])), 900, 4},
        {"a node the level lacks", in(offsetof(scr_vehicle_s, pathPos.nodeIdx)), 0, 2},
        {"a wait node the level lacks", in(offsetof(scr_vehicle_s, waitNode)), 7, 2},
        {"a switch node's next the level lacks", in(offsetof(scr_vehicle_s, pathPos.switchNode[1].nextIdx)),
         2, 2},
        {"a target past the table", in(offsetof(scr_vehicle_s, targetEnt)), 1024, 4},
        {"a gunner's target past the table", in(offsetof(scr_vehicle_s, gunnerTargets[3].targetEnt)),
         0xFFFFFFFF, 4},
        {"a curve past the pool", in(offsetof(scr_vehicle_s, phys.curveID)), 32, 4},
        {"a surface past the five bits", in(offsetof(scr_vehicle_s, phys.wheelSurfType[5])), 32, 4},
        {"a bone past the model", in(offsetof(scr_vehicle_s, boneIndex.wheel[0])), 255, 4},
        {"a name as long as the field", name, 64, 1},
        {"an empty name", name, 0, 1},
        {"a name with a path", name + 1, '/', 1},
    };
    for (const Case& c : cases)
    {
        Bytes bad = sound;
        if (c.at == name && c.value == 64)
            bad.resize(name + 1 + 64, 'a');
        if (c.at == name && c.value == 0)
            bad.resize(name + 1);
        PutBE(bad, c.at, c.value, c.width);
        const CaughtComError error = Read(bad, [&](SaveGame* save) { ReadVehicle(veh, save); });
        EXPECT_TRUE(error.raised && error.message == "GAME_ERR_SAVEGAME_BAD")
            << c.what << ": " << error.message;
        if (c.at == 0)
            continue; // refused before the record is read
        // The level's shutdown frees the half-read record through these.
        EXPECT_EQ(veh->phys.curveID, -1) << c.what;
        EXPECT_EQ(veh->moveState, VEH_MOVESTATE_STOP) << c.what;
        EXPECT_EQ(veh->pathPos.nodeIdx, -1) << c.what;
        EXPECT_EQ(veh->seats[4]._occupantEntNum, ENTITYNUM_NONE) << c.what;
        EXPECT_NE(VEH_GetVehicleInfo(veh->infoIdx), nullptr) << c.what;
    }

    // A plane said to be on its curve needs one.
    Bytes onCurve = sound;
    PutBE(onCurve, in(offsetof(scr_vehicle_s, moveState)), VEH_MOVESTATE_PLANE_ONCURVE, 4);
    PutBE(onCurve, in(offsetof(scr_vehicle_s, phys.curveID)), 0xFFFFFFFF, 4);
    const CaughtComError error = Read(onCurve, [&](SaveGame* save) { ReadVehicle(veh, save); });
    EXPECT_TRUE(error.raised && error.message == "GAME_ERR_SAVEGAME_BAD") << error.message;
    // A refused load leaves its half-read record to the level's shutdown; here the sound one is put back.
    const CaughtComError back = Read(sound, [&](SaveGame* save) { ReadVehicle(veh, save); });
    EXPECT_FALSE(back.raised) << back.message;
}

// A curve record the pool refuses, or one naming another slot, refuses the load.
TEST_F(VehicleSaveTest, ACurveRecordOfAnotherSlotRefusesTheLoad)
{
    Bytes curves;
    for (int id = 0; id < CURVE_POOL_SIZE; ++id)
    {
        uint8_t record[CURVE_RECORD_SIZE];
        cCurveManager::mCurves[id].WriteRecord(record);
        curves.insert(curves.end(), record, record + CURVE_RECORD_SIZE);
    }
    const CaughtComError fine = Read(curves, G_LoadCurveInfo);
    ASSERT_FALSE(fine.raised) << fine.message;
    // Swapping two records leaves each well formed but in the other's slot.
    Bytes swapped = curves;
    std::swap_ranges(swapped.begin(), swapped.begin() + CURVE_RECORD_SIZE,
                     swapped.begin() + CURVE_RECORD_SIZE);
    const CaughtComError error = Read(swapped, G_LoadCurveInfo);
    EXPECT_TRUE(error.raised && error.message == "GAME_ERR_SAVEGAME_BAD") << error.message;
}
} // namespace
