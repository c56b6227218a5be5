// The client's props stepped as the client frame steps them, every frame's poses hashed, and the client
// save of where they came to rest: the same bits in every process, and with every variant of the C
// library's maths.
//
// The scene: the props' test level (six crates in a row 100 above a floor, two brush cubes beside them),
// with gravity, set up as a level starts; a blast among the crates as they fall and a cylinder blast
// later, which throws the resting ones again; the frames run unevenly.
#include "core/memfile.h"
#include "core/q_math.h"
#include "support/test_support.h"
#include "tests/determinism/det_hash.h"
#include "tests/effects/dynent_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

namespace
{
constexpr int kSteps = 500;
// Frame lengths in ms, repeated: a game running unevenly.
constexpr int kFrameMs[] = {16, 17, 16, 33, 16, 20, 50, 16, 17, 25};
// The hashes of the 500 frames' poses and of the save; a change that moves any prop by one unit in the
// last place changes them. A change that moves the scene on purpose stores the new values the failure
// prints.
constexpr uint64_t kPosesHash = 0x8f3f5e9cc69f7a52ull;
constexpr uint64_t kSaveHash = 0xefb6d4b3a550a75aull;

class DetDynEnt : public DynEntTest
{
  protected:
    // Starts the physics and the level and plays the scene; the hash of every frame's poses, and of the
    // client save's bytes in saveHash.
    uint64_t Run(uint64_t* saveHash)
    {
        Phys_ResetForTest();
        Phys_Init();
        Phys_LevelLoaded(0);
        // The blasts' spin offsets come from the client's generator, the spawned models' from the game's:
        // both as a new process starts them.
        Q_srand(1);
        holdrand = 0x89ABCDEFu;
        preset_.gravityScale = 1.0f;
        // The crates fall from the start; the brush cubes wait for a blast to wake them.
        for (int id = 0; id < kPlaced; ++id)
        {
            defs_[static_cast<size_t>(id)].flags |= DYNENT_DEF_START_PHYSICS;
            defs_[static_cast<size_t>(id)].contents = CONTENTS_SOLID;
        }
        for (DynEntityDef& def : brushDefs_)
            def.contents = CONTENTS_SOLID;
        // The bodies of a run before went with the physics.
        for (int id = 0; id < kPlaced; ++id)
            Client(id).physObjId = 0;
        for (int id = 0; id < kBrushes; ++id)
            DynEnt_GetClientEntity(static_cast<uint16_t>(id), DYNENT_DRAW_BRUSH)->physObjId = 0;
        DynEntCl_InitEntities(0);
        DetHash hash;
        int time = 0;
        const float still[3] = {0.0f, 0.0f, 0.0f};
        for (int step = 0; step < kSteps; ++step)
        {
            if (step == 20)
            {
                const float origin[3] = {150.0f, 10.0f, 60.0f};
                DynEntCl_ExplosionEvent(0, false, origin, 40.0f, 400.0f, still, 1.0f, 0, 0);
            }
            if (step == 300)
            {
                const float origin[3] = {100.0f, 150.0f, 0.0f};
                DynEntCl_ExplosionEvent(0, true, origin, 40.0f, 500.0f, still, 1.0f, 0, 0);
            }
            time += kFrameMs[static_cast<size_t>(step) % std::size(kFrameMs)];
            Frame(time);
            for (int id = 0; id < kPlaced; ++id)
            {
                hash.Floats(Pose(id).pose.quat, 4);
                hash.Floats(Pose(id).pose.origin, 3);
            }
            for (int id = 0; id < kBrushes; ++id)
            {
                const DynEntityPose* pose = DynEnt_GetClientPose(static_cast<uint16_t>(id), DYNENT_DRAW_BRUSH);
                hash.Floats(pose->pose.quat, 4);
                hash.Floats(pose->pose.origin, 3);
            }
        }
        *saveHash = SaveHash();
        return hash.Value();
    }

    // The client save's bytes of the props, hashed.
    uint64_t SaveHash()
    {
        EXPECT_TRUE(MemFile_AllocSaveBuffer(true));
        MemoryFile file = {};
        file.filename = "save.svg";
        MemFile_InitForWriting(&file, false, true, false);
        CG_SaveDynEntities(0, &file);
        MemFile_StartSegment(&file, -1);
        MemFile_InitForReading(&file, false, false);
        DetHash hash;
        // The segment gives its bytes back until its end.
        for (int i = 0; i < 65536; ++i)
        {
            uint8_t byte;
            const CaughtComError caught = CatchComError([&] { MemFile_ReadData(&file, 1, &byte); });
            if (caught.raised)
                break;
            const float asFloat = byte;
            hash.Floats(&asFloat, 1);
        }
        MemFile_FreeSaveBuffer();
        return hash.Value();
    }
};

TEST_F(DetDynEnt, APropSceneAndItsSaveGiveTheirStoredHashesEveryRun)
{
    uint64_t save = 0;
    const uint64_t poses = Run(&save);
    char hex[64];
    std::snprintf(hex, sizeof(hex), "poses 0x%016llxull save 0x%016llxull", static_cast<unsigned long long>(poses),
                  static_cast<unsigned long long>(save));
    EXPECT_EQ(poses, kPosesHash) << hex;
    EXPECT_EQ(save, kSaveHash) << hex;
    // The blasts moved the props: a hash of props that never moved would prove less.
    int moved = 0;
    for (int id = 0; id < kPlaced; ++id)
        moved += Pose(id).pose.origin[2] < 90.0f ? 1 : 0;
    EXPECT_GT(moved, kPlaced / 2);
}

// Nothing of a scene outlives it but the generators: a second one in the same process, from the same
// seeds, is the first again.
TEST_F(DetDynEnt, APropSceneRepeatsInTheSameProcess)
{
    uint64_t firstSave = 0;
    uint64_t secondSave = 0;
    const uint64_t first = Run(&firstSave);
    const uint64_t second = Run(&secondSave);
    EXPECT_EQ(first, second);
    EXPECT_EQ(firstSave, secondSave);
}
} // namespace
