// Props across a break in play: the game-state block's fields and records, what a reader on another local
// client or a record naming no prop changes, and the client save's bytes, round trip and refusals.
#include "dynent_level.h"

#include "support/test_support.h"

#include "core/memfile.h"
#include "server/msg.h"
#include "server/server.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Copies the bytes written so far, whatever the read position is, so the result stays valid when
// the message is initialised again.
Bytes Written(const msg_t& msg)
{
    return Bytes(msg.data, msg.data + msg.cursize);
}

// Appends the low bytes of the value, high byte first: 258 in two bytes becomes 1, 2. At most four
// bytes fit the 32-bit value.
void PutBe(Bytes& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Stores the float's bit pattern, not a converted number: 1.0 becomes 3F 80 00 00.
void PutFloat(Bytes& out, float value)
{
    PutBe(out, std::bit_cast<uint32_t>(value), 4);
}

// Fixture for the game-state block on a level of two placed models and one brush. A single message
// serves both ways: a test writes into it, rewinds it with StartReading and reads the same bytes
// back.
class DynEntGameStateTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        level_ = std::make_unique<DynEntTestLevel>(2, 1);
        MSG_Init(&msg_, buffer_, sizeof(buffer_));
    }
    // The level is destroyed before the engine's tear-down, the reverse of how they were set up.
    void TearDown() override
    {
        level_.reset();
        EngineTest::TearDown();
    }
    // Both the byte count and the bit position go back. A bit position left from writing would
    // make the first bit read look into an old bit byte. The written size stays, so the reader
    // still knows where the data ends.
    void StartReading()
    {
        msg_.readcount = 0;
        msg_.bit = 0;
    }
    // Moves the prop off its spawn origin along x.
    void Move(int id, DynEntityDrawType d, float dx) { level_->Pose(id, d).pose.origin[0] += dx; }

    std::unique_ptr<DynEntTestLevel> level_;
    uint8_t buffer_[4096] = {};
    msg_t msg_{};
};

TEST_F(DynEntGameStateTest, AQuaternionTravelsAsFourBiasedBytes)
{
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    MSG_WriteQuat(msg_, identity);
    // Each component is scaled by 128 and biased by 128: 0 gives 128, while 1 gives 256, which
    // does not fit a byte and becomes 0.
    EXPECT_EQ(Written(msg_), (Bytes{128, 128, 128, 0}));
    StartReading();
    float back[4];
    MSG_ReadQuat(msg_, back);
    // +1 wraps to the byte of -1: the same rotation.
    EXPECT_EQ(back[0], 0.0f);
    EXPECT_EQ(back[1], 0.0f);
    EXPECT_EQ(back[2], 0.0f);
    // Byte 0 reads back as (0 - 128) / 128 = -1. A quaternion and its negation describe the same
    // rotation, so nothing is lost.
    EXPECT_EQ(back[3], -1.0f);
}

TEST_F(DynEntGameStateTest, APositionKeepsEveryBitOfItsFloats)
{
    // A fraction without an exact float, a negative zero and a denormal: values that a conversion
    // or a flush to zero would change.
    const float v[3] = {1.0f / 3.0f, -0.0f, 1e-40f};
    MSG_WritePosition(msg_, v);
    StartReading();
    float back[3];
    MSG_ReadPosition(msg_, back);
    // Compared as bits because -0.0 == 0.0 holds for floats and would hide a lost sign.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(back[i]), std::bit_cast<uint32_t>(v[i])) << i;
}

TEST_F(DynEntGameStateTest, AnUnmovedLevelWritesOnlyTheEndMarker)
{
    DynEnt_WriteGameState(msg_);
    // The block carries no count. Records follow one another until the id 0xFFFF, so an empty
    // block is just that id.
    EXPECT_EQ(Written(msg_), (Bytes{0xFF, 0xFF}));
}

TEST_F(DynEntGameStateTest, OnlyMovesBeyondAHundredthAreSent)
{
    const struct
    {
        float dx;
        bool sent;
    } cases[] = {{0.005f, false}, {-0.005f, false}, {0.02f, true}, {-0.02f, true}};
    for (const auto& c : cases)
    {
        // Each row starts from the spawn placement again; otherwise the offsets of the rows would
        // add up.
        level_->Pose(1, DYNENT_DRAW_MODEL) = {level_->Def(1).pose, 14.0f};
        Move(1, DYNENT_DRAW_MODEL, c.dx);
        MSG_Init(&msg_, buffer_, sizeof(buffer_));
        DynEnt_WriteGameState(msg_);
        // Two bytes are the end marker alone, so anything longer holds a record.
        EXPECT_EQ(msg_.cursize > 2, c.sent) << c.dx;
    }
    // A moved prop that is no longer active (destroyed) is not sent.
    level_->Client(1).flags = 0;
    MSG_Init(&msg_, buffer_, sizeof(buffer_));
    DynEnt_WriteGameState(msg_);
    EXPECT_EQ(msg_.cursize, 2);
}

// One record of each kind: a model moving under its body, a brush that came to rest (no body).
TEST_F(DynEntGameStateTest, ABlockHasItsGoldenBytes)
{
    // The block holds the model's record before the brush's, and the two take different branches:
    // with velocities and without.
    Move(0, DYNENT_DRAW_MODEL, 2.5f);
    const float velocity[3] = {4.0f, 0.0f, -8.0f};
    const float spin[3] = {0.0f, 0.5f, 0.0f};
    const int body = level_->GiveBody(0, DYNENT_DRAW_MODEL, velocity, spin);
    ASSERT_NE(body, 0);
    float linear[3];
    float angular[3];
    // The block is checked against the velocities the body itself reports, not against the numbers
    // passed in.
    Phys_ObjGetVelocities(body, linear, angular);
    Move(0, DYNENT_DRAW_BRUSH, -1.0f);
    level_->Pose(0, DYNENT_DRAW_BRUSH).pose.quat[0] = 0.5f; // bytes only: not normalised here

    DynEnt_WriteGameState(msg_);

    // Bits and whole bytes share the buffer; the reader takes them back in the writer's order.
    StartReading();
    // The cast makes the signed short comparable as an id; the end marker would otherwise read as
    // -1.
    EXPECT_EQ(uint16_t(MSG_ReadShort(&msg_)), 0);
    float v[3];
    MSG_ReadPosition(msg_, v);
    EXPECT_EQ(v[0], 2.5f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(MSG_ReadByte(&msg_), 128);
    EXPECT_EQ(MSG_ReadByte(&msg_), 128);
    EXPECT_EQ(MSG_ReadByte(&msg_), 128);
    EXPECT_EQ(MSG_ReadByte(&msg_), 0);
    // A set bit announces a linear and an angular velocity, 24 more bytes. A reader that misjudged
    // it would take the next id from the wrong place.
    EXPECT_EQ(MSG_ReadBit(&msg_), 1);
    MSG_ReadPosition(msg_, v);
    EXPECT_EQ(std::memcmp(v, linear, sizeof(v)), 0);
    MSG_ReadPosition(msg_, v);
    EXPECT_EQ(std::memcmp(v, angular, sizeof(v)), 0);
    // Brushes are numbered after all model slots, the spare ones included, so brush 0 does not
    // move when models are spawned.
    EXPECT_EQ(uint16_t(MSG_ReadShort(&msg_)), 2 + DYNENT_SPARE_MODELS);
    MSG_ReadPosition(msg_, v);
    EXPECT_EQ(v[0], -1.0f);
    EXPECT_EQ(v[1], 50.0f);
    // 0.5 * 128 + 128 = 192, the 0xC0 in the byte table below.
    EXPECT_EQ(MSG_ReadByte(&msg_), 128 + 64);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(MSG_ReadByte(&msg_), 128);
    EXPECT_EQ(MSG_ReadByte(&msg_), 0);
    // No body, so the end marker follows at once instead of velocities.
    EXPECT_EQ(MSG_ReadBit(&msg_), 0);
    EXPECT_EQ(uint16_t(MSG_ReadShort(&msg_)), 0xFFFF);
    EXPECT_FALSE(msg_.overflowed);

    // The same block as bytes, pinned: a change of the wire shows here first. Positions go out as the
    // message layer writes 32-bit fields (low byte first); the two physics bits share one bit byte.
    const Bytes golden = {
        0x00, 0x00,                                                             // model 0
        0x00, 0x00, 0x20, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 2.5, 0, 0
        0x80, 0x80, 0x80, 0x00,                                                 // (0, 0, 0, 1)
        0x01, // the bits: 1 here, then 0 for the brush
        0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC1, // 4, 0, -8
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00, // 0, 0.5, 0
        0x01, 0x02,                                                             // brush 0: absolute id 258
        0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x48, 0x42, 0x00, 0x00, 0x00, 0x00, // -1, 50, 0
        0xC0, 0x80, 0x80, 0x00,                                                 // (0.5, 0, 0, 1) unnormalised
        0xFF, 0xFF,                                                             // the end
    };
    // The second bit lands in the byte opened by the first, which is why no bit byte stands after
    // the brush's quaternion.
    EXPECT_EQ(Written(msg_), golden);
}

// Both reads must use up the whole block; what differs is whether the poses change.
TEST_F(DynEntGameStateTest, ABlockPlacesTheMovedPropsOnLocalClientZeroOnly)
{
    Move(1, DYNENT_DRAW_MODEL, 30.0f);
    level_->Pose(1, DYNENT_DRAW_MODEL).pose.quat[3] = 1.0f;
    DynEnt_WriteGameState(msg_);
    const int size = msg_.cursize;
    const DynEntityPose moved = level_->Pose(1, DYNENT_DRAW_MODEL);
    // Back to the spawn placement, so that a pose that moves afterwards was moved by the read.
    level_->Pose(1, DYNENT_DRAW_MODEL).pose = level_->Def(1).pose;

    StartReading();
    // Local client 1 has to step over the records as well. If it returned early, whatever follows
    // the block in the message would be read from the wrong place.
    DynEnt_ReadGameState(msg_, 1);
    EXPECT_EQ(msg_.readcount, size);
    EXPECT_EQ(level_->Pose(1).pose.origin[0], level_->Def(1).pose.origin[0]);

    StartReading();
    DynEnt_ReadGameState(msg_, 0);
    EXPECT_EQ(msg_.readcount, size);
    EXPECT_EQ(level_->Pose(1).pose.origin[0], moved.pose.origin[0]);
    // The 1 written above comes back as -1, by the wrap of the quaternion's bytes.
    EXPECT_EQ(level_->Pose(1).pose.quat[3], -1.0f);
}

// A record whose id names no prop is read whole and dropped; the records after it still apply.
TEST_F(DynEntGameStateTest, ARecordNamingNoPropIsDropped)
{
    // The edges of the id ranges: 2 is one past models 0 and 1, the next is one past the only
    // brush, and 0xFFFE is the last id before the end marker.
    const uint16_t noProp[] = {2,                                                     // past the models
                               uint16_t(DynEnt_GetClientAbsId(1, DYNENT_DRAW_BRUSH)), // past the brushes
                               0xFFFE};
    for (const uint16_t absId : noProp)
    {
        MSG_Init(&msg_, buffer_, sizeof(buffer_));
        const float origin[3] = {7.0f, 8.0f, 9.0f};
        const float quat[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        MSG_WriteShort(&msg_, absId);
        MSG_WritePosition(msg_, origin);
        MSG_WriteQuat(msg_, quat);
        MSG_WriteBit0(&msg_);
        // A good record for model 1 follows the bad one. It only arrives intact if the bad record
        // was read to its full length.
        MSG_WriteShort(&msg_, 1);
        MSG_WritePosition(msg_, origin);
        MSG_WriteQuat(msg_, quat);
        MSG_WriteBit0(&msg_);
        // -1 as a short is 0xFFFF, the end marker.
        MSG_WriteShort(&msg_, -1);
        StartReading();
        DynEnt_ReadGameState(msg_, 0);
        EXPECT_EQ(msg_.readcount, msg_.cursize) << absId;
        EXPECT_EQ(level_->Pose(1).pose.origin[0], 7.0f) << absId;
        // The brush is the neighbour a wrongly mapped id could hit, so it is checked to be where
        // it was.
        EXPECT_EQ(level_->Pose(0, DYNENT_DRAW_BRUSH).pose.origin[0], 0.0f) << absId;
        // Model 1 goes back to its spawn placement, or the next row would pass on this row's
        // result.
        level_->Pose(1).pose = level_->Def(1).pose;
    }
}

// A record whose values make no pose (no rotation, a number that is not one) is dropped whole too.
TEST_F(DynEntGameStateTest, ARecordWithoutAPoseIsDropped)
{
    const float origin[3] = {7.0f, 8.0f, 9.0f};
    const float nan[3] = {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
    const float zero[4] = {};
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const struct
    {
        const char* what;
        const float* origin;
        const float* quat;
    } cases[] = {{"no rotation", origin, zero}, {"no origin", nan, identity}};
    // Both rows carry velocities, so dropping a record also means reading its 24 velocity bytes
    // before the end marker can be found.
    for (const auto& c : cases)
    {
        MSG_Init(&msg_, buffer_, sizeof(buffer_));
        MSG_WriteShort(&msg_, 1);
        MSG_WritePosition(msg_, c.origin);
        MSG_WriteQuat(msg_, c.quat);
        MSG_WriteBit1(&msg_);
        MSG_WritePosition(msg_, origin);
        MSG_WritePosition(msg_, origin);
        MSG_WriteShort(&msg_, -1);
        StartReading();
        DynEnt_ReadGameState(msg_, 0);
        EXPECT_EQ(msg_.readcount, msg_.cursize) << c.what;
        // The whole placement is compared, so a half-applied record, such as a new origin with the
        // old rotation, would show.
        EXPECT_EQ(std::memcmp(&level_->Pose(1).pose, &level_->Def(1).pose, sizeof(GfxPlacement)), 0)
            << c.what;
        // The record announced velocities, yet a dropped record must not leave a body behind.
        EXPECT_EQ(level_->Client(1).physObjId, 0) << c.what;
    }
}

TEST_F(DynEntGameStateTest, ACutBlockStopsAtItsEnd)
{
    Move(1, DYNENT_DRAW_MODEL, 30.0f);
    DynEnt_WriteGameState(msg_);
    // Two bytes of id and seven of the twelve position bytes remain, so the position cannot be
    // completed.
    msg_.cursize = 9; // inside the first record
    level_->Pose(1).pose = level_->Def(1).pose;
    StartReading();
    DynEnt_ReadGameState(msg_, 0);
    // The reader has to notice the overflow before it uses the pose; the values it got for the
    // missing bytes must not reach the prop.
    EXPECT_TRUE(msg_.overflowed);
    EXPECT_EQ(level_->Pose(1).pose.origin[0], level_->Def(1).pose.origin[0]);
}

// Fixture for the client save: one model under a body, one untouched model and one brush at rest.
// The same memory file is written, closed and read again for each step, so every helper that uses
// it discards what it held before. Streams are passed around as byte vectors, which lets tests cut
// or patch them.
class DynEntClientSaveTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        level_ = std::make_unique<DynEntTestLevel>(2, 1);
        // The save buffer must exist before the file is first opened for writing, and it is freed
        // in TearDown.
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file_.filename = "save.svg";
        // Model 1 moves under a body, burning; brush 0 rests where it fell; model 0 is as placed.
        level_->Pose(1).pose.origin[2] = -3.5f;
        level_->Client(1).flags |= DYNENT_CL_BURNING;
        // A negative health checks that the sign survives, and the handle below has two different
        // bytes, so a swapped byte order would show.
        level_->Client(1).health = -4;
        level_->Client(1).burnTime = 2500;
        level_->Client(1).fadeTime = 7;
        level_->Client(1).lightingHandle = 0x1234;
        const float velocity[3] = {4.0f, 0.0f, -8.0f};
        const float spin[3] = {0.0f, 0.25f, 0.0f};
        ASSERT_NE(level_->GiveBody(1, DYNENT_DRAW_MODEL, velocity, spin), 0);
        level_->Pose(0, DYNENT_DRAW_BRUSH).pose.origin[0] = 12.0f;
    }
    // Releases in the reverse order of SetUp: save buffer, level, engine.
    void TearDown() override
    {
        MemFile_FreeSaveBuffer();
        level_.reset();
        EngineTest::TearDown();
    }

    // Runs the save and returns its decoded bytes. The vector is a copy, so it stays valid when
    // the file is reused by a later Load or Save.
    Bytes Save()
    {
        MemFile_InitForWriting(&file_, false, true, false);
        CG_SaveDynEntities(0, &file_);
        // Segment -1 closes the one just written; the file is then opened for reading.
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        Bytes out;
        uint8_t byte;
        // The segment holds the bytes coded in runs; reading takes the bytes back until the end.
        for (int i = 0; i < 65536; ++i)
        {
            // The length is not known here, so bytes are read one at a time until the read raises
            // an error, which marks the end. The loop's bound only keeps a read that never fails
            // from running forever.
            CaughtComError caught = CatchComError([&] { MemFile_ReadData(&file_, 1, &byte); });
            if (caught.raised)
                break;
            out.push_back(byte);
        }
        return out;
    }
    // Puts any bytes into the file as if they had been saved. An empty vector writes nothing,
    // since its data pointer may be null, but the segment is still closed and opened, which gives
    // a stream that ends at once.
    void StartReading(const Bytes& bytes)
    {
        MemFile_InitForWriting(&file_, false, true, false);
        if (!bytes.empty())
            MemFile_WriteData(&file_, int(bytes.size()), bytes.data());
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
    }
    // Turns a raised error into a return value, so a test can look at the message and at the level
    // afterwards.
    CaughtComError Load(const Bytes& bytes)
    {
        StartReading(bytes);
        return CatchComError([&] { CG_LoadDynEntities(0, &file_); });
    }

    // The level's client records and poses as bytes, to see that a refused load changed nothing.
    Bytes Snapshot()
    {
        Bytes out;
        for (int d = 0; d < DYNENT_DRAW_COUNT; ++d)
        {
            const auto type = DynEntityDrawType(d);
            // Models are taken over all slots, spare ones included, not just those in use, so a
            // load that wrote past the count would be seen too.
            const int n = d == 0 ? cm.originalDynEntCount + DYNENT_SPARE_MODELS : cm.dynEntCount[1];
            for (int id = 0; id < n; ++id)
            {
                const auto* c = reinterpret_cast<const uint8_t*>(&level_->Client(id, type));
                const auto* p = reinterpret_cast<const uint8_t*>(&level_->Pose(id, type));
                out.insert(out.end(), c, c + sizeof(DynEntityClient));
                out.insert(out.end(), p, p + sizeof(DynEntityPose));
            }
        }
        // The prop counts are part of the state a load may change, so they are added at the end.
        PutBe(out, cm.dynEntCount[0], 2);
        PutBe(out, cm.dynEntCount[1], 2);
        return out;
    }

    // Sixteen bytes: handle at 0, flags at 4, lighting handle at 6, health at 8, burn time at 12
    // and fade time at 14. The offsets in the tests below are built on this layout.
    static void PutClient(Bytes& out, const DynEntityClient& c)
    {
        PutBe(out, uint32_t(c.physObjId), 4);
        PutBe(out, c.flags, 2);
        PutBe(out, c.lightingHandle, 2);
        PutBe(out, uint32_t(c.health), 4);
        PutBe(out, c.burnTime, 2);
        PutBe(out, c.fadeTime, 2);
    }
    // Thirty-two bytes: four quaternion floats, three of the origin at 16 and the radius at 28.
    static void PutPose(Bytes& out, const DynEntityPose& p)
    {
        for (const float f : p.pose.quat)
            PutFloat(out, f);
        for (const float f : p.pose.origin)
            PutFloat(out, f);
        PutFloat(out, p.radius);
    }
    // Saves one body alone to learn its expected bytes. It overwrites the file, so it must not be
    // called between writing a stream and reading it.
    Bytes BodyBytes(int handle)
    {
        MemFile_InitForWriting(&file_, false, true, false);
        Phys_ObjSave(handle, &file_);
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        Bytes out(PHYS_OBJ_SAVE_BYTES);
        MemFile_ReadData(&file_, PHYS_OBJ_SAVE_BYTES, out.data());
        return out;
    }

    std::unique_ptr<DynEntTestLevel> level_;
    MemoryFile file_ = {};
};

TEST_F(DynEntClientSaveTest, ALevelSavesToItsGoldenBytes)
{
    const Bytes body = BodyBytes(level_->Client(1).physObjId);
    Bytes expected;
    // The order is the model count, all client records, all poses and then the body bytes; the
    // brushes repeat it with their own count.
    PutBe(expected, 2, 2);
    PutClient(expected, level_->Client(0));
    PutClient(expected, level_->Client(1));
    PutPose(expected, level_->Pose(0));
    PutPose(expected, level_->Pose(1));
    // Model 0 has no body and gets a 0; model 1 gets a 1, and its body's bytes follow.
    expected.push_back(0);
    expected.push_back(1);
    expected.insert(expected.end(), body.begin(), body.end());
    PutBe(expected, 1, 2);
    PutClient(expected, level_->Client(0, DYNENT_DRAW_BRUSH));
    PutPose(expected, level_->Pose(0, DYNENT_DRAW_BRUSH));
    expected.push_back(0);

    // The read-back may run past the data of this save, so only the expected length is compared.
    const Bytes saved = Save();
    ASSERT_GE(saved.size(), expected.size());
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + std::ptrdiff_t(expected.size())), expected);
    // Fixed values that do not come from the level's own records.
    EXPECT_EQ(expected[2 + 4], 0x00);
    // The lighting handle 0x1234 of model 1 lies at 2 + 16 + 6 = 24, high byte first. This pins
    // the byte order even if the helpers above and the save changed together.
    EXPECT_EQ(expected[2 + 16 + 6], 0x12);
    EXPECT_EQ(expected[2 + 16 + 7], 0x34);
}

TEST_F(DynEntClientSaveTest, ABrushCountOfZeroWritesOnlyItsCount)
{
    cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = 0;
    const Bytes saved = Save();
    // Count, two records of 16, two poses of 32, two body bytes and one body. The brush count
    // comes directly after that.
    const size_t models = 2 + 2 * 16 + 2 * 32 + 2 + PHYS_OBJ_SAVE_BYTES;
    ASSERT_GE(saved.size(), models + 2);
    EXPECT_EQ(saved[models], 0);
    EXPECT_EQ(saved[models + 1], 0);
    // Whatever follows is not this save's.
    const CaughtComError refused = Load(Bytes(saved.begin(), saved.begin() + std::ptrdiff_t(models + 2)));
    // The stream was cut right behind the zero count, so a loader that went on to read brush
    // records would run off the end and raise.
    EXPECT_FALSE(refused.raised) << refused.message;
}

TEST_F(DynEntClientSaveTest, ALoadRestoresPosesRecordsAndBodies)
{
    // Handle, velocities, records and poses are copied before the save, as the load replaces the
    // body and overwrites the records.
    const int before = level_->Client(1).physObjId;
    float linear[3];
    float angular[3];
    Phys_ObjGetVelocities(before, linear, angular);
    const DynEntityClient saved1 = level_->Client(1);
    const DynEntityPose pose1 = level_->Pose(1);
    const DynEntityPose brushPose = level_->Pose(0, DYNENT_DRAW_BRUSH);
    const Bytes saved = Save();

    // Each value is disturbed after the save, so finding it as before proves that the load wrote
    // it.
    level_->Pose(1).pose.origin[2] = 99.0f;
    level_->Client(1).health = 10;
    level_->Pose(0, DYNENT_DRAW_BRUSH).pose.origin[0] = 0.0f;
    const CaughtComError caught = Load(saved);
    ASSERT_FALSE(caught.raised) << caught.message;

    // The placements come back to the bit; the radius is the link's to work out again.
    EXPECT_EQ(std::memcmp(&level_->Pose(1).pose, &pose1.pose, sizeof(pose1.pose)), 0);
    EXPECT_EQ(std::memcmp(&level_->Pose(0, DYNENT_DRAW_BRUSH).pose, &brushPose.pose, sizeof(brushPose.pose)),
              0);
    const DynEntityClient& c = level_->Client(1);
    // Its fire is not kept (the burn list is not saved): the flag goes with it, so it can be lit again.
    EXPECT_EQ(c.flags, saved1.flags & ~DYNENT_CL_BURNING);
    EXPECT_NE(saved1.flags & DYNENT_CL_BURNING, 0);
    EXPECT_EQ(c.health, saved1.health);
    EXPECT_EQ(c.burnTime, saved1.burnTime);
    EXPECT_EQ(c.fadeTime, saved1.fadeTime);
    ASSERT_NE(c.physObjId, 0);
    float linearAfter[3];
    float angularAfter[3];
    Phys_ObjGetVelocities(c.physObjId, linearAfter, angularAfter);
    EXPECT_EQ(std::memcmp(linear, linearAfter, sizeof(linear)), 0);
    EXPECT_EQ(std::memcmp(angular, angularAfter, sizeof(angular)), 0);
    // Model 0 was saved without a body and must not gain one.
    EXPECT_EQ(level_->Client(0).physObjId, 0);
    // The same level saves to the same bytes, the body's included, but for the new body's handle, the fire
    // it lost and the radii the links worked out.
    Bytes again = Save();
    ASSERT_EQ(again.size(), saved.size());
    // Model 1's record starts at 18. Its first six bytes, the handle (four) and the flags (two),
    // may differ after a load and are taken over from the first save.
    const size_t handle1 = 2 + 16;
    // The poses start at 34 and each radius lies 28 into its pose, so at 62 and 94.
    const size_t radii[] = {2 + 2 * 16 + 28, 2 + 2 * 16 + 32 + 28};
    for (size_t k = 0; k < 6; ++k)
        again[handle1 + k] = saved[handle1 + k];
    for (const size_t r : radii)
        for (size_t k = 0; k < 4; ++k)
            again[r + k] = saved[r + k];
    // The same for the brush, counted past the models' block, the brush count and the brush's
    // record.
    const size_t brushRadius = 2 + 2 * 16 + 2 * 32 + 2 + PHYS_OBJ_SAVE_BYTES + 2 + 16 + 28;
    for (size_t k = 0; k < 4; ++k)
        again[brushRadius + k] = saved[brushRadius + k];
    // With those fields evened out, any other byte that differs is state lost or changed by the
    // round trip.
    EXPECT_EQ(again, saved);
}

// A body loaded back has its constraints built again: the joint holding model 1 to the world.
TEST_F(DynEntClientSaveTest, ALoadBuildsTheConstraintsOfTheBodiesAgain)
{
    // The joint is added after SetUp gave model 1 its body and its handle starts at zero, so a
    // built handle later on comes from the load.
    PhysConstraint joint{};
    joint.type = CONSTRAINT_POINT;
    joint.attach_point_type1 = ATTACH_POINT_DYNENT;
    joint.target_index1 = 1;
    joint.attach_point_type2 = ATTACH_POINT_WORLD;
    cm.constraints = &joint;
    cm.num_constraints = 1;
    // Puts the joint's table index, 0, into the prop's list; through that list the set-up finds
    // it.
    level_->Def(1).physConstraints[0] = 0;
    const Bytes saved = Save();
    const CaughtComError caught = Load(saved);
    ASSERT_FALSE(caught.raised) << caught.message;
    EXPECT_NE(level_->Client(1).physObjId, 0);
    EXPECT_GT(joint.constraintHandle, PHYS_CONSTRAINT_IN_PROGRESS);
    // Released with the level's records, before the constraint's record goes.
    DynEnt_DestroyPhysics(PHYS_WORLD_ENTITIES, &level_->Def(1), &level_->Client(1));
    EXPECT_EQ(joint.constraintHandle, 0u);
    // The joint lives on this function's stack, so the clip map must drop its pointer before the
    // function returns.
    cm.constraints = nullptr;
    cm.num_constraints = 0;
}

TEST_F(DynEntClientSaveTest, SpawnedModelsAreNotRestored)
{
    // Only the count and the flags of the three extra models are set; that is enough to tell
    // whether the save walks over them.
    cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = 5; // three spawned after the two placed
    for (int id = 2; id < 5; ++id)
        level_->Client(id).flags = DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE;
    const Bytes saved = Save();
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved[1], 5); // the count holds them; their records are not stored
    // The brush count sits where it would with two models, so no record, pose or body byte was
    // written for the other three.
    EXPECT_EQ(saved[2 + 2 * 16 + 2 * 32 + 2 + PHYS_OBJ_SAVE_BYTES + 1], 1);
    const CaughtComError caught = Load(saved);
    ASSERT_FALSE(caught.raised) << caught.message;
    // The load falls back to the placed models: 5 in the stream, 2 in the level.
    EXPECT_EQ(cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL], 2);
}

// Each stream is refused with the save's error, and the level is left exactly as it was.
TEST_F(DynEntClientSaveTest, RefusedStreamsLeaveTheLevelAsItWas)
{
    // One good stream is the base for the rows, so each of them differs from a loadable one in a
    // single place.
    const Bytes good = Save();
    const size_t modelFlags1 = 2 + 16 + 4; // flags of model 1
    const size_t modelBurn0 = 2 + 12;
    const size_t modelPose0 = 2 + 2 * 16;
    const size_t modelBody0 = 2 + 2 * 16 + 2 * 32;
    // Two body bytes and a single body lie between, as only model 1 has one.
    const size_t brushCount = modelBody0 + 2 + PHYS_OBJ_SAVE_BYTES;
    // Returns a copy with some bytes overwritten and the length unchanged, so these rows are
    // refused for their values and not for being short.
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes)
    {
        Bytes out = good;
        size_t i = at;
        for (const uint8_t b : bytes)
            out[i++] = b;
        return out;
    };
    // Some values sit just past a limit. The count {1, 3} is 259, one more than the 258 model
    // slots; {0x75, 0x31} is a burn time of 30001. 7F C0 00 00 is a NaN, and zeroing the fourth
    // quaternion float of the unturned model 0 leaves no rotation at all.
    const struct
    {
        const char* what;
        Bytes stream;
        const char* error;
    } cases[] = {
        {"empty", {}, "Trying to read corrupted file"},
        {"cut in the records", Bytes(good.begin(), good.begin() + 20), "Trying to read corrupted file"},
        {"cut in a body", Bytes(good.begin(), good.begin() + std::ptrdiff_t(modelBody0 + 40)),
         "Trying to read corrupted file"},
        {"cut before the brushes", Bytes(good.begin(), good.begin() + std::ptrdiff_t(brushCount)),
         "Trying to read corrupted file"},
        {"fewer models than placed", with(0, {0, 1}), "GAME_ERR_SAVEGAME_BAD"},
        {"no models", with(0, {0, 0}), "GAME_ERR_SAVEGAME_BAD"},
        {"more models than slots", with(0, {1, 3}), "GAME_ERR_SAVEGAME_BAD"},
        {"more brushes than the level", with(brushCount, {0, 9}), "GAME_ERR_SAVEGAME_BAD"},
        {"fewer brushes than the level", with(brushCount, {0, 0}), "GAME_ERR_SAVEGAME_BAD"},
        {"a flag outside the flags", with(modelFlags1, {0x00, 0x20}), "GAME_ERR_SAVEGAME_BAD"},
        {"a high flag", with(modelFlags1, {0x80, 0x01}), "GAME_ERR_SAVEGAME_BAD"},
        {"a burn time past its cap", with(modelBurn0, {0x75, 0x31}), "GAME_ERR_SAVEGAME_BAD"},
        {"a pose that is not a number", with(modelPose0, {0x7F, 0xC0, 0, 0}), "GAME_ERR_SAVEGAME_BAD"},
        {"a pose without rotation", with(modelPose0 + 12, {0, 0, 0, 0}), "GAME_ERR_SAVEGAME_BAD"},
        {"a body byte of 2", with(modelBody0, {2}), "GAME_ERR_SAVEGAME_BAD"},
        {"a body byte of 255", with(modelBody0 + 1, {255}), "GAME_ERR_SAVEGAME_BAD"},
    };
    // Taken once for all rows, so a change made by one refused stream would also fail the rows
    // after it.
    const Bytes before = Snapshot();
    const int body = level_->Client(1).physObjId;
    for (const auto& c : cases)
    {
        const CaughtComError caught = Load(c.stream);
        EXPECT_TRUE(caught.raised) << c.what;
        EXPECT_EQ(caught.message, c.error) << c.what;
        // Several faults lie behind good data: a wrong brush count is only met after all model
        // records. The level can stay unchanged only if nothing is applied until the whole stream
        // has passed.
        EXPECT_EQ(Snapshot(), before) << c.what;
        EXPECT_EQ(level_->Client(1).physObjId, body) << c.what;
    }
}

TEST_F(DynEntClientSaveTest, OnlyLocalClientZeroSavesAndLoads)
{
    MemFile_InitForWriting(&file_, false, true, false);
    // Written bytes may still wait in the file's cache, so both counters are added; either one
    // alone could miss a write.
    const int used = file_.bytesUsed + file_.cacheBufferUsed;
    CG_SaveDynEntities(1, &file_);
    EXPECT_EQ(file_.bytesUsed + file_.cacheBufferUsed, used);
    const Bytes before = Snapshot();
    // The stream is empty, so any read would raise an error. Local client 1 therefore has to
    // return without touching the file, and the level must stay as it was.
    StartReading({});
    CG_LoadDynEntities(1, &file_);
    EXPECT_EQ(Snapshot(), before);
}
} // namespace
