// The effects' stream of the client save: its bytes against the stored layout, written down here apart
// from the code's tables; the restore of a hand-built system, its clamp of time, its new unique handles
// and physics objects; and streams that are refused, each leaving the live effects as they were.
#include "core/dvar_fixture.h"
#include "support/fastfile_support.h"
#include "support/static_pools.h"

#include "anim/xmodel.h"
#include "core/kx_glue.h"
#include "core/memfile.h"
#include "database/database.h"
#include "database/xasset.h"
#include "effects/fx_system.h"
#include "fx_test_defs.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The stream's parts, as the save's layout gives them.
constexpr int SYSTEM_BYTES = 2608;
// The arrays below fill this image up to its last 96 bytes, which are padding: the deferred list
// ends at 153888 + 1024 * 2 = 155936, and 155936 + 96 = 156032.
constexpr int BUFFER_BYTES = 156032;
// Each offset is where the array before it ends: 512 effects of 180 bytes give 92160, 1024
// elements of 40 more give 133120, and 32 trails of 8 more give 133376. A changed record size or
// pool limit moves every offset after it.
constexpr int EFFECTS_AT = 0, ELEMS_AT = 92160, TRAILS_AT = 133120, TRAILELEMS_AT = 133376;
// 512 trail points of 32 bytes lead from 133376 to 149760. The two vis-state buffers take 2064
// bytes each, hence 149760 + 4128 = 153888.
constexpr int VISSTATE_AT = 149760, DEFERRED_AT = 153888;
constexpr int EFFECT_BYTES = 180, ELEM_BYTES = 40, TRAIL_BYTES = 8, TRAILELEM_BYTES = 32;
constexpr uint32_t STORED_VISSTATE = 149760; // the vis-state pair's fixed stored address
// Equal to BUFFER_BYTES, and written as four bytes right after the buffer image.
constexpr uint32_t STORED_SYSTEM_BASE = 156032;

// Element definitions of the test effect, in the order the definition keeps them.
constexpr int DEF_SPRITE = 0, DEF_MODEL = 1, DEF_TRAIL = 2;

// Builds an effects system by hand, turns it into the bytes of a save and feeds such bytes back to
// the restore. Tests compare or alter the bytes in between, so the helpers here have to leave a
// system that the restore's checks accept: links in both directions, reference counts and ring
// positions that agree.
class FxSaveTest : public DvarTestOn<DatabaseTest>
{
  protected:
    // The model definition and the physics object are both given pointers to this preset and to
    // the model below, so the two are fixture members and outlive what SetUp and the tests build
    // from them.
    PhysPreset preset_{};
    XModel model_{};
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        StaticPools_ResetPhysicalMemory();
        Sys_SetupKXCallbacks(0, 0);
        Phys_ResetForTest();
        Phys_Init();
        // Save() and Restore() both write through this buffer, so no test could run without it;
        // TearDown gives it back.
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file_.filename = "save.svg";
        testDef_.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
        FxElemDef& modelDef = testDef_.AddOneShot(FX_ELEM_TYPE_MODEL);
        // With this flag the model element carries a physics object. It is the only kind of
        // element here that adds a body to the end of the stream.
        modelDef.flags = FX_ELEM_USE_MODEL_PHYSICS;
        preset_.mass = 1.0f;
        model_.physPreset = &preset_;
        modelDef.visualCount = 1;
        modelDef.visuals.instance.model = &model_;
        testDef_.AddOneShot(FX_ELEM_TYPE_TRAIL);
        // Effects are given the pointer that the database returned, not the one passed in, because
        // the restore finds definitions through the database and the tests compare its result with
        // def_.
        def_ = DB_AddXAsset(ASSET_TYPE_FX, {.fx = testDef_.Def()}).fx;
        FX_InitSystem(0);
        // Tests call FX_InitSystem(0) again and go on using this pointer: it is the system of
        // client 0, reset in place.
        system_ = FX_GetSystem(0);
    }
    void TearDown() override
    {
        // The effects go first, while the save buffer, the physics world and the memory they were
        // built on still exist.
        FX_ShutdownSystem(0);
        MemFile_FreeSaveBuffer();
        Phys_ResetForTest();
        StaticPools_ResetPhysicalMemory();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    // A live top-level effect at the end of the ring, holding the spawner's reference.
    FxEffect* AddEffect(int randomSeed = 7)
    {
        // The ring positions are running counts, and the modulo turns one into an index of the
        // handle array. On a fresh system the first effect gets handle 0 and the second 45, as
        // effect handles go in steps of 45.
        const uint16_t handle = system_->allEffectHandles[system_->firstFreeEffect % FX_EFFECT_LIMIT];
        // Both positions move together, so the effect counts as active and not as newly added.
        // After two calls they are both 2 while firstActiveEffect is still 0.
        system_->firstNewEffect = ++system_->firstFreeEffect;
        FxEffect* effect = FX_EffectFromHandle(system_, handle);
        // Clears what the slot held before, so that the saved bytes depend only on the values set
        // here.
        std::memset(static_cast<void*>(effect), 0, sizeof(*effect));
        effect->def = def_;
        // The 1 is the spawner's reference. AddElem and AddTrail add one for each element and each
        // trail point, and the restore refuses a status whose counts do not fit what it finds.
        effect->status = FX_STATUS_SELF_OWNED | 1;
        // A top-level effect names itself as its owner.
        effect->owner = handle;
        // The seed has an upper limit: a stream with 479 is refused. The tests use 3, 7 and 100.
        effect->randomSeed = uint16_t(randomSeed);
        // After the memset these are 0, which is the valid handle of the first slot, so an empty
        // list has to be marked explicitly.
        effect->firstElemHandle[0] = effect->firstElemHandle[1] = effect->firstElemHandle[2] = FX_HANDLE_NONE;
        effect->firstSortedElemHandle = effect->firstTrailHandle = FX_HANDLE_NONE;
        // Has to follow the memset, which would wipe the handle again. Without it
        // UniqueHandleToEffect could not find the effect.
        UniqueHandleAssignHandle(effect, effect);
        return effect;
    }
    // Puts a new element at the head of one of the effect's three lists. The restore refuses an
    // element whose definition belongs to another list, so list and defIndex must fit: 0 goes with
    // DEF_SPRITE and 1 with DEF_MODEL.
    FxElem* AddElem(FxEffect* effect, int list, int defIndex)
    {
        // Taking the slot through the allocator keeps the free list and activeElemCount in step,
        // and the restore checks one against the other.
        FxElem* elem = FX_AllocElem(system_);
        const uint16_t handle = FX_ElemToHandle(system_, elem);
        // Comes after the allocation because a free slot keeps the link of the free list in its
        // first four bytes.
        std::memset(static_cast<void*>(elem), 0, sizeof(*elem));
        elem->defIndex = uint8_t(defIndex);
        elem->atRestFraction = 255;
        elem->prevElemHandleInEffect = FX_HANDLE_NONE;
        // The old head becomes the second element. On an empty list this is FX_HANDLE_NONE, and
        // there is no back link to mend.
        elem->nextElemHandleInEffect = effect->firstElemHandle[list];
        if (elem->nextElemHandleInEffect != FX_HANDLE_NONE)
            FX_ElemFromHandle(system_, elem->nextElemHandleInEffect)->prevElemHandleInEffect = handle;
        effect->firstElemHandle[list] = handle;
        // The element's reference on its effect.
        ++effect->status;
        return elem;
    }
    // Adds a trail at the head of the effect's trail list and appends its points at the tail, so
    // they are linked in the order they were made. With no points both element handles stay
    // FX_HANDLE_NONE.
    FxTrail* AddTrail(FxEffect* effect, int points)
    {
        FxTrail* trail = FX_AllocTrail(system_);
        *trail = {effect->firstTrailHandle, FX_HANDLE_NONE, FX_HANDLE_NONE, DEF_TRAIL, 0};
        // The assignment above has already stored the old head as this trail's next, so the head
        // may be replaced now.
        effect->firstTrailHandle = FX_TrailToHandle(system_, trail);
        for (int i = 0; i < points; ++i)
        {
            FxTrailElem* point = FX_AllocTrailElem(system_);
            std::memset(static_cast<void*>(point), 0, sizeof(*point));
            // Needed after the memset, as 0 would link the point to slot 0.
            point->nextTrailElemHandle = FX_HANDLE_NONE;
            const uint16_t handle = FX_TrailElemToHandle(system_, point);
            // The first point becomes both ends of the chain; a later one is hung on the point
            // that was last.
            if (trail->lastElemHandle == FX_HANDLE_NONE)
                trail->firstElemHandle = handle;
            else
                FX_TrailElemFromHandle(system_, trail->lastElemHandle)->nextTrailElemHandle = handle;
            trail->lastElemHandle = handle;
            // References are counted per point and not for the trail itself: the first effect of
            // BuildSystem gets 1 + 2 elements + 2 points = 5.
            ++effect->status;
        }
        return trail;
    }
    // Two effects: one with a sprite, a model and a trail of two points, one with a sprite only.
    void BuildSystem()
    {
        // On a fresh system the slots are known: this effect has handle 0, its sprite and model
        // elements have handles 0 and 10, and its two trail points have 0 and 8.
        FxEffect* first = AddEffect(7);
        AddElem(first, 0, DEF_SPRITE);
        FxElem* model = AddElem(first, 1, DEF_MODEL);
        const float origin[3] = {1, 2, 3}, quat[4] = {0, 0, 0, 1}, still[3] = {};
        // The position (1, 2, 3) and the unrotated quaternion are what the tests later look for in
        // the saved body and in the restored object.
        model->physObjId = Phys_ObjCreate(PHYS_WORLD_EFFECTS, origin, quat, still, &preset_,
                                          create_gjk_geom(&model_, 1, false), -1);
        AddTrail(first, 2);
        // The second effect has handle 45 and its sprite element handle 20, so three elements are
        // in use and the free list begins at index 3.
        AddElem(AddEffect(100), 0, DEF_SPRITE);
        // The time the clamp test starts from.
        system_->msecNow = 500;
    }

    // Returns the bytes FX_Save produced. They are read back one at a time through the memory
    // file, so the caller sees the stream itself and not the file's own framing.
    std::vector<uint8_t> Save()
    {
        MemFile_InitForWriting(&file_, false, true, false);
        FX_Save(0, &file_);
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        std::vector<uint8_t> bytes;
        for (;;)
        {
            uint8_t b;
            // The length is not known beforehand: reading past the end raises an error, and that
            // is what ends the loop.
            if (CatchComError([&] { MemFile_ReadData(&file_, 1, &b); }).raised)
                return bytes;
            bytes.push_back(b);
        }
    }
    // Writes the given bytes as a save and restores from it, handing back an error as a value so
    // that tests can look at it. The default clamp is 1073741824, far above the 500 of
    // BuildSystem, so it changes nothing.
    CaughtComError Restore(const std::vector<uint8_t>& bytes, int clampTime = 1 << 30)
    {
        MemFile_InitForWriting(&file_, false, true, false);
        MemFile_WriteData(&file_, int(bytes.size()), bytes.data());
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        return CatchComError([&] { FX_Restore(0, &file_, clampTime); });
    }

    // Where the images start: after the definition table of the one registered definition.
    int TableBytes() const { return int(std::strlen(def_->name)) + 1 + 4 + 1; }
    // With one definition the table takes 12 letters of the name, its terminator, a key of 4 bytes
    // and the closing zero, 18 in all. The system image then starts at 18 and the buffers at 18 +
    // 2608 = 2626. A test that registers a second definition has to work these out itself.
    int SystemAt() const { return TableBytes(); }
    int BuffersAt() const { return SystemAt() + SYSTEM_BYTES; }

    // Reads up to four bytes, the highest first: 27 10 gives 0x2710. A position past the end
    // throws through at() instead of reading stray memory.
    static uint32_t BE(const std::vector<uint8_t>& bytes, int at, int width)
    {
        uint32_t v = 0;
        for (int i = 0; i < width; ++i)
            v = (v << 8) | bytes.at(size_t(at + i));
        return v;
    }
    static void PutBE(std::vector<uint8_t>& bytes, int at, int width, uint32_t v)
    {
        // For width 2 the shifts are 8 and 0, so 0x2710 is stored as 27 10. Bits above the width
        // are dropped.
        for (int i = 0; i < width; ++i)
            bytes.at(size_t(at + i)) = uint8_t(v >> (8 * (width - 1 - i)));
    }

    MemoryFile file_{};
    TestEffectDef testDef_{"fx/save_test"};
    const FxEffectDef* def_ = nullptr;
    FxSystem* system_ = nullptr;
};

// The bit pattern of a float, copied and not converted: 1.0f gives 0x3F800000. Stored floats can
// then be compared as integers.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A value poked into the live system and the place the save must put it.
struct StoredValue
{
    const char* field;
    bool inBuffers; // else in the system image
    // Counted from the start of the image that inBuffers selects, not from the start of the
    // stream.
    int at;
    int width;
    // Finds the member in the live system. The type is erased to void*, so width has to match the
    // member's real size.
    std::function<void*(FxSystem*)> native;
    // Only the lowest width bytes count.
    uint32_t value;
};

// Pokes values into members all over the system, saves it and looks for them at fixed offsets. The
// poked system need not make sense as a whole, since it is only saved and not restored.
TEST_F(FxSaveTest, SaveWritesEveryMemberAtItsStoredOffsetBigEndian)
{
    BuildSystem();
    FxEffect* effect = &system_->effects[0];
    const uint16_t spriteHandle = effect->firstElemHandle[0];
    const uint16_t modelHandle = effect->firstElemHandle[1];
    // Elements are named by handles in steps of 10, so handle 10 is index 1. Trails go in steps of
    // 2 and trail points in steps of 8, which is why the divisors below differ.
    const int sprite = spriteHandle / 10, model = modelHandle / 10;
    const int trail = effect->firstTrailHandle / 2;
    const int point = system_->trails[trail].item.firstElemHandle / 8;
    // Many values have bytes that differ from each other, so a swapped or shifted byte shows. The
    // last entries of arrays, such as allEffectHandles[511] at 444 + 511 * 2 = 1466, also prove
    // the element size and the length.
    const StoredValue values[] = {
        {"camera.origin[1]", false, 4, 4, [](FxSystem* s) { return &s->camera.origin[1]; }, Bits(2.5f)},
        {"camera.frustumPlaneCount", false, 148, 4, [](FxSystem* s) { return &s->camera.frustumPlaneCount; },
         5},
        {"cameraPrev.viewOffset[2]", false, 176 + 160, 4,
         [](FxSystem* s) { return &s->cameraPrev.viewOffset[2]; }, Bits(-1.0f)},
        {"sprite.indexCount", false, 356, 4, [](FxSystem* s) { return &s->sprite.indexCount; }, 0x01020304},
        {"gfxCloudCount", false, 416, 4, [](FxSystem* s) { return &s->gfxCloudCount; }, 3},
        {"allEffectHandles[511]", false, 444 + 1022, 2, [](FxSystem* s) { return &s->allEffectHandles[511]; },
         511 * 45},
        {"activeSpotLightElemHandle", false, 1478, 2,
         [](FxSystem* s) { return &s->activeSpotLightElemHandle; }, 0x1234},
        {"activeSpotLightBoltDobj", false, 1480, 2, [](FxSystem* s) { return &s->activeSpotLightBoltDobj; },
         0xFFFE},
        {"msecDraw", false, 1492, 4, [](FxSystem* s) { return &s->msecDraw; }, 0x0A0B0C0D},
        {"frameCount", false, 1496, 4, [](FxSystem* s) { return &s->frameCount; }, 77},
        {"restartList[15]", false, 1564, 4, [](FxSystem* s) { return &s->restartList[15]; }, 0x80000001},
        {"priorityList.list[3]", false, 1574, 2, [](FxSystem* s) { return &s->priorityList.list[3]; }, 90},
        {"priorityList.firstUnsorted", false, 2596, 4,
         [](FxSystem* s) { return &s->priorityList.firstUnsorted; }, 400},
        {"effect.status", true, EFFECTS_AT + 4, 4, [](FxSystem* s) { return &s->effects[0].status; },
         0x10000005},
        {"effect.packedLighting", true, EFFECTS_AT + 22, 2,
         [](FxSystem* s) { return &s->effects[0].packedLighting; }, 0xBEEF},
        {"effect.boltAndSortOrder", true, EFFECTS_AT + 24, 4,
         [](FxSystem* s) { return &s->effects[0].boltAndSortOrder; }, 0xFFFFF001},
        {"effect.msecLastUpdate", true, EFFECTS_AT + 36, 4,
         [](FxSystem* s) { return &s->effects[0].msecLastUpdate; }, 480},
        {"effect.frameNow.quat[3]", true, EFFECTS_AT + 68 + 12, 4,
         [](FxSystem* s) { return &s->effects[0].frameNow.quat[3]; }, Bits(0.5f)},
        {"effect.framePrev.origin[2]", true, EFFECTS_AT + 96 + 24, 4,
         [](FxSystem* s) { return &s->effects[0].framePrev.origin[2]; }, Bits(9.0f)},
        {"effect.distanceTraveled", true, EFFECTS_AT + 124, 4,
         [](FxSystem* s) { return &s->effects[0].distanceTraveled; }, Bits(12.0f)},
        {"effect.boneOffset.axis[2][2]", true, EFFECTS_AT + 128 + 44, 4,
         [](FxSystem* s) { return &s->effects[0].boneOffset.axis[2][2]; }, Bits(1.0f)},
        {"elem.emitResidual", true, ELEMS_AT + sprite * ELEM_BYTES + 3, 1,
         [sprite](FxSystem* s) { return &s->elems[sprite].item.emitResidual; }, 0x42},
        {"elem.msecBegin", true, ELEMS_AT + sprite * ELEM_BYTES + 8, 4,
         [sprite](FxSystem* s) { return &s->elems[sprite].item.msecBegin; }, 0x00010203},
        {"elem.origin[2]", true, ELEMS_AT + sprite * ELEM_BYTES + 32, 4,
         [sprite](FxSystem* s) { return &s->elems[sprite].item.origin[2]; }, Bits(-4.0f)},
        {"elem.trailTexCoord", true, ELEMS_AT + sprite * ELEM_BYTES + 36, 4,
         [sprite](FxSystem* s) { return &s->elems[sprite].item.u.trailTexCoord; }, Bits(0.25f)},
        {"model.lightingHandle", true, ELEMS_AT + model * ELEM_BYTES + 36, 2,
         [model](FxSystem* s) { return &s->elems[model].item.u.s.lightingHandle; }, 0x0102},
        {"model.fadeAlphaPerSec", true, ELEMS_AT + model * ELEM_BYTES + 39, 1,
         [model](FxSystem* s) { return &s->elems[model].item.u.s.fade.fadeAlphaPerSec; }, 0x99},
        {"trail.sequence", true, TRAILS_AT + trail * TRAIL_BYTES + 7, 1,
         [trail](FxSystem* s) { return &s->trails[trail].item.sequence; }, 200},
        {"trailElem.spawnDist", true, TRAILELEMS_AT + point * TRAILELEM_BYTES + 12, 4,
         [point](FxSystem* s) { return &s->trailElems[point].item.spawnDist; }, Bits(3.0f)},
        {"trailElem.baseVelZ", true, TRAILELEMS_AT + point * TRAILELEM_BYTES + 22, 2,
         [point](FxSystem* s) { return &s->trailElems[point].item.baseVelZ; }, 0xFF9C},
        {"trailElem.basis[1][2]", true, TRAILELEMS_AT + point * TRAILELEM_BYTES + 29, 1,
         [point](FxSystem* s) { return &s->trailElems[point].item.basis[1][2]; }, 0x81},
        {"visState[1].blocker[2].radius", true, VISSTATE_AT + 2064 + 2 * 16 + 12, 2,
         [](FxSystem* s) { return &s->visState[1].blocker[2].radius; }, 0x0400},
        {"visState[1].blockerCount", true, VISSTATE_AT + 2064 + 2048, 4,
         [](FxSystem* s) { return &s->visState[1].blockerCount; }, 3},
        {"deferredElems[1023]", true, DEFERRED_AT + 2046, 2,
         [](FxSystem* s) { return &s->deferredElems[1023]; }, 0x2710},
    };
    for (const StoredValue& v : values)
    {
        // Lowest byte first, so copying the first width bytes sets a narrow member properly:
        // 0x1234 with width 2 puts 34 12 in memory, and the stream must then hold 12 34.
        const uint8_t bytes[4] = {uint8_t(v.value), uint8_t(v.value >> 8), uint8_t(v.value >> 16),
                                  uint8_t(v.value >> 24)};
        std::memcpy(v.native(system_), bytes, size_t(v.width)); // little-endian host
    }
    const std::vector<uint8_t> stream = Save();

    // Only the model element has a physics object, so there is one body after the system base.
    ASSERT_EQ(int(stream.size()), TableBytes() + SYSTEM_BYTES + BUFFER_BYTES + 4 + PHYS_OBJ_SAVE_BYTES);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.data())), "fx/save_test");
    // The name takes bytes 0 to 11 and its terminator byte 12, so the key lies at 13 to 16 and the
    // closing zero at 17.
    EXPECT_EQ(BE(stream, TableBytes() - 5, 4), 1u) << "the one definition's key";
    EXPECT_EQ(stream[size_t(TableBytes() - 1)], 0) << "the table's end";
    for (const StoredValue& v : values)
        EXPECT_EQ(BE(stream, (v.inBuffers ? BuffersAt() : SystemAt()) + v.at, v.width), v.value) << v.field;

    // The pointer members hold fixed values; live counts and lists as the system has them.
    const struct
    {
        const char* field;
        // An offset in the system image. Each of these entries is read as four bytes.
        int at;
        uint32_t value;
    } fixed[] = {
        {"sprite.indices", 352, 0},
        {"effects", 368, 0},
        {"deferredElems", 384, 0},
        {"firstFreeElem", 388, 3},
        {"activeElemCount", 404, 3},
        {"activeTrailElemCount", 408, 2},
        {"visState", 420, STORED_VISSTATE},
        {"visStateBufferRead", 424, STORED_VISSTATE},
        {"visStateBufferWrite", 428, STORED_VISSTATE + 2064},
        {"firstActiveEffect", 432, 0},
        {"firstFreeEffect", 440, 2},
        {"msecNow", 1488, 500},
    };
    // The two vis-state pointers are stored as the fixed address of their buffer: 149760 for the
    // first and 149760 + 2064 = 151824 for the second. The restore can tell from them which buffer
    // was being read and which written.
    for (const auto& f : fixed)
        EXPECT_EQ(BE(stream, SystemAt() + f.at, 4), f.value) << f.field;
    EXPECT_EQ(BE(stream, SystemAt() + 1500, 1), 1u) << "isInitialized";
    // The definition pointer is replaced by the key from the table, as an address would mean
    // nothing in a later run.
    EXPECT_EQ(BE(stream, BuffersAt() + EFFECTS_AT, 4), 1u) << "the first effect's definition key";
    // Slots 0 and 1 are in use, so slot 2 is the first free one.
    EXPECT_EQ(BE(stream, BuffersAt() + EFFECTS_AT + 2 * EFFECT_BYTES, 4), 0u) << "a free effect";
    EXPECT_EQ(BE(stream, BuffersAt() + EFFECTS_AT + 176, 4), effect->uniqueHandle)
        << "the unique handle it had, which a restore gives anew";
    EXPECT_EQ(BE(stream, BuffersAt() + EFFECTS_AT + 20, 2), 0u) << "the first effect owns itself";
    EXPECT_EQ(BE(stream, BuffersAt() + EFFECTS_AT + 8 + 2, 2), modelHandle) << "list 1";
    EXPECT_EQ(BE(stream, BuffersAt() + ELEMS_AT + model * ELEM_BYTES + 4, 2), 0xFFFFu) << "the model's next";
    // A free slot links to the next by index, not by handle: slot 3 holds 4, where a handle would
    // be 40.
    EXPECT_EQ(BE(stream, BuffersAt() + ELEMS_AT + 3 * ELEM_BYTES, 4), 4u) << "a free element's next";
    EXPECT_EQ(BE(stream, BuffersAt() + ELEMS_AT + 1023 * ELEM_BYTES, 4), 0xFFFFFFFFu)
        << "the last free element";
    EXPECT_EQ(BE(stream, BuffersAt() + TRAILS_AT + 1 * TRAIL_BYTES, 4), 2u) << "a free trail's next";
    // In a live trail the link is a handle again, hence the factor of 8.
    EXPECT_EQ(BE(stream, BuffersAt() + TRAILS_AT + trail * TRAIL_BYTES + 2, 2), uint32_t(point * 8));
    EXPECT_EQ(BE(stream, BuffersAt() + BUFFER_BYTES - 96, 4), 0u) << "padBuffer";
    EXPECT_EQ(BE(stream, BuffersAt() + BUFFER_BYTES, 4), STORED_SYSTEM_BASE) << "the system base";
    // The body of the model element, as the physics objects save it: its body state, the pose first.
    EXPECT_EQ(BE(stream, BuffersAt() + BUFFER_BYTES + 4, 4), Bits(1.0f));
    // The position's three floats come before the axes, which puts the first axis at byte 12 of
    // the body.
    EXPECT_EQ(BE(stream, BuffersAt() + BUFFER_BYTES + 4 + 12, 4), Bits(1.0f)) << "the x axis' x";
    EXPECT_EQ(BE(stream, BuffersAt() + BUFFER_BYTES + 4 + 72, 4), Bits(1.0f)) << "the mass";

    // Saving must not alter the system, as pointers and keys are exchanged only in the stream.
    EXPECT_EQ(Save(), stream) << "a second save of the same system gives the same bytes";
}

TEST_F(FxSaveTest, NoLiveEffectsGivesTheTableBothImagesTheBaseAndNoBodies)
{
    // The table lists the loaded definition, though no effect names it.
    const std::vector<uint8_t> stream = Save();
    EXPECT_EQ(int(stream.size()), TableBytes() + SYSTEM_BYTES + BUFFER_BYTES + 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.data())), "fx/save_test");
    // Gives the restore something live to replace, so the empty ring checked below must come from
    // the stream.
    AddEffect();
    ASSERT_FALSE(Restore(stream).raised);
    EXPECT_EQ(system_->firstActiveEffect, system_->firstFreeEffect);
    EXPECT_EQ(system_->activeElemCount, 0);
}

TEST_F(FxSaveTest, RestoreGivesBackTheSavedSystemWithItsDefinitionsAndBuffersLinked)
{
    BuildSystem();
    // The test above finds a fresh system reading buffer 0 and writing buffer 1. Swapping them
    // shows that the restore follows the stored pointers and does not just fall back to that
    // state.
    system_->visStateBufferRead = &system_->visState[1];
    system_->visStateBufferWrite = &system_->visState[0];
    system_->visState[1].blockerCount = 2;
    system_->visState[1].blocker[1] = {{5, 6, 7}, 160, 0x8000};
    // Static storage, as the buffers alone are too large to put comfortably on the stack.
    static FxSystem saved;
    static FxSystemBuffers savedBuffers;
    // Copies the pointers too, so saved.effects still leads to the live buffers. The arrays as
    // they were before the save are in savedBuffers.
    saved = *system_;
    std::memcpy(static_cast<void*>(&savedBuffers), FX_GetSystemBuffers(0), sizeof(savedBuffers));
    const std::vector<uint8_t> stream = Save();

    // Resets the live system first, so a match below can only come from the stream.
    FX_InitSystem(0);
    ASSERT_FALSE(Restore(stream).raised);

    EXPECT_EQ(system_->firstFreeEffect, 2);
    // The stored value was 0; the restore has to link the client's own buffers again.
    EXPECT_EQ(system_->effects, FX_GetSystemBuffers(0)->effects);
    EXPECT_EQ(system_->visStateBufferRead, &system_->visState[1]);
    EXPECT_EQ(system_->visStateBufferWrite, &system_->visState[0]);
    EXPECT_EQ(system_->sprite.indices, nullptr);
    FxSystemBuffers* buffers = FX_GetSystemBuffers(0);
    for (int i = 0; i < 2; ++i)
    {
        // Works on copies, so that the unique handle can be blanked on both sides without touching
        // the live effect.
        FxEffect restored = buffers->effects[i], before = savedBuffers.effects[i];
        EXPECT_EQ(restored.def, def_);
        restored.uniqueHandle = before.uniqueHandle = 0;
        EXPECT_EQ(std::memcmp(&restored, &before, sizeof(restored)), 0) << "effect " << i;
    }
    // This reads the restored effect through the shared pointer; the loop above has compared its
    // handles with the saved ones.
    const int model = saved.effects[0].firstElemHandle[1] / 10;
    // Besides allowing the memcmp, this leaves the live element with the old object's id, so the
    // last Save() below writes that object's body.
    buffers->elems[model].item.physObjId = savedBuffers.elems[model].item.physObjId; // a new object
    EXPECT_EQ(std::memcmp(buffers->elems, savedBuffers.elems, sizeof(buffers->elems)), 0);
    EXPECT_EQ(std::memcmp(buffers->trails, savedBuffers.trails, sizeof(buffers->trails)), 0);
    EXPECT_EQ(std::memcmp(buffers->trailElems, savedBuffers.trailElems, sizeof(buffers->trailElems)), 0);
    EXPECT_EQ(std::memcmp(buffers->visState, savedBuffers.visState, sizeof(buffers->visState)), 0);
    EXPECT_EQ(std::memcmp(system_->allEffectHandles, saved.allEffectHandles, sizeof(saved.allEffectHandles)),
              0);
    EXPECT_EQ(system_->activeElemCount, saved.activeElemCount);
    EXPECT_EQ(system_->firstFreeTrailElem, saved.firstFreeTrailElem);
    // The restored system saves to the same bytes but for the unique handles, which are new.
    std::vector<uint8_t> again = stream;
    // The unique handle is at byte 176 of each 180-byte effect record. Patching it into the
    // expected bytes leaves it as the only permitted difference.
    for (int i = 0; i < 2; ++i)
        PutBE(again, BuffersAt() + EFFECTS_AT + i * EFFECT_BYTES + 176, 4, system_->effects[i].uniqueHandle);
    EXPECT_EQ(Save(), again);
}

// Every loaded definition goes in the table, named and keyed in the database's order, whether an effect
// names it or not; the effects name theirs by its key.
TEST_F(FxSaveTest, TheTableListsEveryLoadedDefinition)
{
    TestEffectDef other{"fx/unused"};
    other.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD);
    // Registered after the fixture's definition and used by no effect.
    const FxEffectDef* otherDef = DB_AddXAsset(ASSET_TYPE_FX, {.fx = other.Def()}).fx;
    BuildSystem();
    const std::vector<uint8_t> stream = Save();

    std::vector<std::string> names;
    std::vector<uint32_t> keys;
    size_t at = 0;
    // Each entry is a name, its terminator and a key of four bytes. A zero where a name would
    // begin ends the table.
    while (stream.at(at))
    {
        names.emplace_back(reinterpret_cast<const char*>(&stream[at]));
        at += names.back().size() + 1;
        keys.push_back(BE(stream, int(at), 4));
        at += 4;
    }
    // Past the closing zero, so that at is now the start of the system image.
    ++at;
    std::vector<std::string> loaded;
    // The names in the database's own order, which the table has to follow. The lambda captures
    // nothing and gets the vector through the data pointer.
    DB_EnumXAssets_FastFile(
        ASSET_TYPE_FX,
        [](XAssetHeader header, void* data)
        { static_cast<std::vector<std::string>*>(data)->push_back(header.fx->name); },
        &loaded, false);
    EXPECT_EQ(names, loaded);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(keys[0], 0u);
    EXPECT_NE(keys[1], 0u);
    EXPECT_NE(keys[0], keys[1]);
    // Looks up the key by name, so the test does not depend on which definition the database lists
    // first.
    const uint32_t key = keys[names[0] == "fx/save_test" ? 0 : 1];
    // BuffersAt() counts a table of one entry and would be wrong here.
    const int buffers = int(at) + SYSTEM_BYTES;
    EXPECT_EQ(BE(stream, buffers + EFFECTS_AT, 4), key);
    EXPECT_EQ(BE(stream, buffers + EFFECTS_AT + EFFECT_BYTES, 4), key);

    FX_InitSystem(0);
    ASSERT_FALSE(Restore(stream).raised);
    EXPECT_EQ(system_->effects[0].def, def_);
    EXPECT_EQ(system_->effects[1].def, def_);
    // The restore leaves a definition that no effect uses in the database as it was.
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_FX, "fx/unused", false, 0).fx, otherDef);
}

TEST_F(FxSaveTest, ClampTimeBringsTheUpdateTimeBackButNeverForward)
{
    BuildSystem();
    const std::vector<uint8_t> stream = Save();
    // The result is the smaller of the saved 500 and the clamp: 300 brings it back to 300, while
    // 800 leaves it at 500.
    const struct
    {
        int clampTime;
        int msecNow;
    } cases[] = {{300, 300}, {500, 500}, {800, 500}};
    for (const auto& c : cases)
    {
        ASSERT_FALSE(Restore(stream, c.clampTime).raised);
        EXPECT_EQ(system_->msecNow, c.msecNow) << "clamp " << c.clampTime;
    }
}

TEST_F(FxSaveTest, HandlesFromBeforeTheRestoreAreStaleAndTheRestoredEffectsHaveNewOnes)
{
    BuildSystem();
    const unsigned int before[2] = {system_->effects[0].uniqueHandle, system_->effects[1].uniqueHandle};
    ASSERT_NE(UniqueHandleToEffect(before[0]), nullptr);
    // The stream is made before the restore begins, so the system is replaced by its own saved
    // state. Even then the old handles must stop working.
    ASSERT_FALSE(Restore(Save()).raised);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(UniqueHandleToEffect(before[i]), nullptr) << i;
        EXPECT_NE(system_->effects[i].uniqueHandle, before[i]) << i;
        // The new handle must lead to the effect in the same slot, not merely to some live one.
        EXPECT_EQ(UniqueHandleToEffect(system_->effects[i].uniqueHandle), &system_->effects[i]) << i;
    }
}

TEST_F(FxSaveTest, PhysicsModelIsRestoredWithANewObjectFromItsSavedBody)
{
    BuildSystem();
    // The only element of list 1, which is the model with the physics object.
    FxElem* model = FX_ElemFromHandle(system_, system_->effects[0].firstElemHandle[1]);
    const int oldObject = model->physObjId;
    const std::vector<uint8_t> stream = Save();
    // The old object stays alive, so the new one cannot take its slot.
    ASSERT_FALSE(Restore(stream).raised);
    model = FX_ElemFromHandle(system_, system_->effects[0].firstElemHandle[1]);
    // Zero stands for no object, so the element must have been given one before its state can be
    // read.
    ASSERT_NE(model->physObjId, 0);
    EXPECT_NE(model->physObjId, oldObject);
    float origin[3], quat[4];
    Phys_ObjGetInterpolatedState(model->physObjId, origin, quat);
    EXPECT_EQ(origin[0], 1.0f);
    EXPECT_EQ(origin[2], 3.0f);
    EXPECT_EQ(quat[3], 1.0f);
    // No element refers to the old object any more after the restore, so the test has to destroy
    // it itself.
    Phys_ObjDestroy(PHYS_WORLD_EFFECTS, oldObject);
    Phys_ObjDestroy(PHYS_WORLD_EFFECTS, model->physObjId);
}

// The bodies come after the images, which are in place by then: a stream cut inside them gives back the
// objects made so far and leaves no effect whose model lacks its object.
TEST_F(FxSaveTest, StreamCutInsideThePhysicsBodiesLeavesAnEmptySystem)
{
    BuildSystem();
    std::vector<uint8_t> stream = Save();
    // Takes off half of the only body. Both images and the system base stay whole, so the failure
    // comes after the images were accepted.
    stream.resize(stream.size() - PHYS_OBJ_SAVE_BYTES / 2);
    // Kept from before the restore, since the slot may hold another handle afterwards.
    const unsigned int handle = system_->effects[0].uniqueHandle;
    const CaughtComError e = Restore(stream);
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.code, ERR_DROP);
    EXPECT_EQ(system_->firstActiveEffect, system_->firstFreeEffect);
    EXPECT_EQ(system_->activeElemCount, 0);
    // Neither the handle from before nor one left in the slots by the broken restore may lead to
    // an effect.
    EXPECT_EQ(UniqueHandleToEffect(handle), nullptr);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(UniqueHandleToEffect(system_->effects[i].uniqueHandle), nullptr) << i;
}

// A change to a good stream: where (in the system image or the buffer image), and what.
struct RefusedStream
{
    const char* what;
    // Gets the offsets of the two images within the stream, so a case can add the same image
    // offsets as the layout test.
    std::function<void(std::vector<uint8_t>& stream, int system, int buffers)> spoil;
};

// Spoils a good stream in one way at a time. The refusal must come before the live system is
// touched, unlike a cut in the bodies, which is found only after the images are in place.
TEST_F(FxSaveTest, RefusedStreamsLeaveTheLiveEffectsAsTheyWere)
{
    BuildSystem();
    const std::vector<uint8_t> good = Save();
    // The handles are taken now because the system is reset before the restores. The cases that
    // need them capture them by value.
    const int sprite0 = system_->effects[0].firstElemHandle[0];
    const int model0 = system_->effects[0].firstElemHandle[1];
    const int trail0 = system_->effects[0].firstTrailHandle / 2;
    const int point0 = system_->trails[trail0].item.firstElemHandle / 8;
    // Handle 10 is index 1, which lies 40 bytes into the element array.
    const auto elemAt = [](int buffers, int handle) { return buffers + ELEMS_AT + handle / 10 * ELEM_BYTES; };
    const RefusedStream cases[] = {
        {"iterating", [](auto& s, int sys, int) { PutBE(s, sys + 1484, 4, 1); }},
        {"more than 512 in the ring", [](auto& s, int sys, int) { PutBE(s, sys + 440, 4, 513); }},
        {"new before active",
         [](auto& s, int sys, int)
         {
             // The saved positions are active 0 and free 2. Active 1 with new 0 breaks the order
             // active, new, free, though each number is within range by itself.
             PutBE(s, sys + 432, 4, 1);
             PutBE(s, sys + 436, 4, 0);
         }},
        {"negative ring position", [](auto& s, int sys, int) { PutBE(s, sys + 432, 4, 0xFFFFFFFF); }},
        {"ring entry off the stride", [](auto& s, int sys, int) { PutBE(s, sys + 444, 2, 46); }},
        {"ring entry past the pool", [](auto& s, int sys, int) { PutBE(s, sys + 444 + 1022, 2, 512 * 45); }},
        {"ring entry twice", [](auto& s, int sys, int) { PutBE(s, sys + 444 + 2, 2, 0); }},
        {"key not in the table", [](auto& s, int, int buf) { PutBE(s, buf + EFFECTS_AT, 4, 9); }},
        {"random seed past the table",
         [](auto& s, int, int buf) { PutBE(s, buf + EFFECTS_AT + 18, 2, 479); }},
        {"owner off the stride", [](auto& s, int, int buf) { PutBE(s, buf + EFFECTS_AT + 20, 2, 44); }},
        {"owned count without children",
         [](auto& s, int, int buf) { PutBE(s, buf + EFFECTS_AT + 4, 4, 0x10020003); }},
        {"child of a free effect",
         [](auto& s, int, int buf)
         {
             // Without the self-owned flag the second effect is a child. Its count stays right at
             // 2, one for the spawner and one for its sprite, so only the owner is at fault.
             PutBE(s, buf + EFFECT_BYTES + 4, 4, 2);
             // Slot 5 is in the pool and its handle is on the stride, but only slots 0 and 1 are
             // live.
             PutBE(s, buf + EFFECT_BYTES + 20, 2, 5 * 45);
         }},
        {"element handle off the stride",
         [](auto& s, int, int buf) { PutBE(s, buf + EFFECTS_AT + 8, 2, 11); }},
        {"element handle past the pool",
         [](auto& s, int, int buf) { PutBE(s, buf + EFFECTS_AT + 8, 2, 10240); }},
        {"element list through a free slot",
         [](auto& s, int, int buf) { PutBE(s, buf + EFFECTS_AT + 12, 2, 500); }},
        {"element list cycle",
         [=](auto& s, int, int buf) { PutBE(s, elemAt(buf, sprite0) + 4, 2, uint32_t(sprite0)); }},
        {"element on two lists",
         [=](auto& s, int, int buf) { PutBE(s, buf + EFFECTS_AT + 12, 2, uint32_t(sprite0)); }},
        {"element on the list of another type",
         [=](auto& s, int, int buf) { s.at(size_t(elemAt(buf, model0))) = DEF_SPRITE; }},
        {"element definition past the effect's",
         [=](auto& s, int, int buf) { s.at(size_t(elemAt(buf, sprite0))) = 3; }},
        {"element's previous link", [=](auto& s, int, int buf) { PutBE(s, elemAt(buf, model0) + 6, 2, 0); }},
        {"first sorted element off the list",
         [=](auto& s, int, int buf) { PutBE(s, buf + EFFECTS_AT + 14, 2, uint32_t(model0)); }},
        {"element free list cycle",
         [](auto& s, int, int buf) { PutBE(s, buf + ELEMS_AT + 3 * ELEM_BYTES, 4, 3); }},
        {"element free list past the pool",
         [](auto& s, int, int buf) { PutBE(s, buf + ELEMS_AT + 3 * ELEM_BYTES, 4, 1024); }},
        {"element count against the free list", [](auto& s, int sys, int) { PutBE(s, sys + 404, 4, 4); }},
        {"trail handle odd", [](auto& s, int, int buf) { PutBE(s, buf + EFFECTS_AT + 16, 2, 1); }},
        {"trail's definition is no trail", [=](auto& s, int, int buf)
         { s.at(size_t(buf + TRAILS_AT + trail0 * TRAIL_BYTES + 6)) = DEF_SPRITE; }},
        {"trail point handle off the stride",
         [=](auto& s, int, int buf) { PutBE(s, buf + TRAILS_AT + trail0 * TRAIL_BYTES + 2, 2, 9); }},
        {"trail point chain cycle", [=](auto& s, int, int buf)
         { PutBE(s, buf + TRAILELEMS_AT + point0 * TRAILELEM_BYTES + 20, 2, uint32_t(point0 * 8)); }},
        {"trail's last point", [=](auto& s, int, int buf)
         { PutBE(s, buf + TRAILS_AT + trail0 * TRAIL_BYTES + 4, 2, uint32_t(point0 * 8)); }},
        {"trail free list cycle",
         [](auto& s, int, int buf) { PutBE(s, buf + TRAILS_AT + TRAIL_BYTES, 4, 1); }},
        {"trail point count", [](auto& s, int sys, int) { PutBE(s, sys + 408, 4, 3); }},
        {"two spot-light effects", [](auto& s, int sys, int) { PutBE(s, sys + 1468, 4, 2); }},
        {"spot-light effect not live",
         [](auto& s, int sys, int)
         {
             PutBE(s, sys + 1468, 4, 1);
             // A proper handle, but of a slot that is not in the ring.
             PutBE(s, sys + 1476, 2, 5 * 45);
         }},
        {"spot-light element on a list",
         [=](auto& s, int sys, int)
         {
             // The counts and the effect are made valid first: one effect, one element, and handle
             // 0, which is live. What remains wrong is that the element is already on that
             // effect's sprite list.
             PutBE(s, sys + 1468, 4, 1);
             PutBE(s, sys + 1472, 4, 1);
             PutBE(s, sys + 1476, 2, 0);
             PutBE(s, sys + 1478, 2, uint32_t(sprite0));
         }},
        {"sorted part past the unsorted", [](auto& s, int sys, int) { PutBE(s, sys + 2592, 4, 513); }},
        {"unsorted part past the list", [](auto& s, int sys, int) { PutBE(s, sys + 2596, 4, 600); }},
        {"priority entry off the stride",
         [](auto& s, int sys, int)
         {
             // Brings the last entry of the list into use; its place is 1568 + 511 * 2. The 3
             // written there is not a multiple of 45.
             PutBE(s, sys + 2596, 4, 511);
             PutBE(s, sys + 1568 + 1022, 2, 3);
         }},
        {"vis-state pointer between buffers",
         [](auto& s, int sys, int) { PutBE(s, sys + 424, 4, STORED_VISSTATE + 8); }},
        {"both vis-state pointers on one buffer",
         [](auto& s, int sys, int) { PutBE(s, sys + 428, 4, STORED_VISSTATE); }},
        {"129 blockers", [](auto& s, int, int buf) { PutBE(s, buf + VISSTATE_AT + 2048, 4, 129); }},
        {"seven frustum planes", [](auto& s, int sys, int) { PutBE(s, sys + 148, 4, 7); }},
        {"deferred count past its array", [](auto& s, int sys, int) { PutBE(s, sys + 400, 4, 1025); }},
        {"flag neither 0 nor 1", [](auto& s, int sys, int) { s.at(size_t(sys + 1501)) = 2; }},
        {"another local client", [](auto& s, int sys, int) { s.at(size_t(sys + 1503)) = 1; }},
    };

    // The live system the refusals must leave alone: another state than the saved one.
    FX_InitSystem(0);
    // Another seed and another list than in the saved system, so a restore that got even partly
    // through would show in the comparison.
    FxEffect* live = AddEffect(3);
    AddElem(live, 2, DEF_SPRITE);
    const unsigned int liveHandle = live->uniqueHandle;
    static FxSystem before;
    static FxSystemBuffers beforeBuffers;
    before = *system_;
    std::memcpy(static_cast<void*>(&beforeBuffers), FX_GetSystemBuffers(0), sizeof(beforeBuffers));

    for (const RefusedStream& c : cases)
    {
        // A fresh copy for each case, so that one case's change cannot cause the refusal of the
        // next.
        std::vector<uint8_t> stream = good;
        c.spoil(stream, SystemAt(), BuffersAt());
        const CaughtComError e = Restore(stream);
        EXPECT_TRUE(e.raised) << c.what;
        EXPECT_EQ(e.code, ERR_DROP) << c.what;
        // The message tells a refusal by the checks from an error raised for some other reason,
        // such as a read past the end.
        EXPECT_EQ(e.message, "Invalid save file") << c.what;
        EXPECT_EQ(std::memcmp(static_cast<const void*>(system_), &before, sizeof(before)), 0) << c.what;
        EXPECT_EQ(std::memcmp(FX_GetSystemBuffers(0), &beforeBuffers, sizeof(beforeBuffers)), 0) << c.what;
        // A successful restore gives effects new unique handles, so the old one still working
        // shows that none of that took place.
        EXPECT_EQ(UniqueHandleToEffect(liveHandle), live) << c.what;
    }

    // A table longer than the database's pool could have written.
    std::vector<uint8_t> longTable;
    // One entry more than 512.
    for (int i = 0; i < 513; ++i)
    {
        const std::string name = def_->name;
        longTable.insert(longTable.end(), name.begin(), name.end());
        // The first zero ends the name and the other four bytes are the key, highest byte first.
        longTable.insert(longTable.end(), {0, 0, 0, 0, uint8_t(i + 1)});
    }
    // Begins with the closing zero of the good table, so both images and the body follow unchanged
    // and the table is the only difference.
    longTable.insert(longTable.end(), good.begin() + TableBytes() - 1, good.end());
    const CaughtComError e = Restore(longTable);
    EXPECT_EQ(e.message, "Invalid save file");
    EXPECT_EQ(std::memcmp(static_cast<const void*>(system_), &before, sizeof(before)), 0);
}
} // namespace
