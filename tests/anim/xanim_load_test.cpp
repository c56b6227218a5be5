// Writer-made animations load back with every stream intact, and a corrupt one is refused on load.
#include "anim/xanim_parts.h"
#include "support/fastfile_support.h"
#include "tools/xanim_encoder.h"

#include "database/database.h"
#include "script/scr_stringlist.h"

#include <cmath>
#include <cstring>

namespace
{
// Encodes a small two-bone animation, writes it into a zone as bytes, loads those bytes and looks
// the asset up by the name "walk". EncodeWalk supplies the same starting animation to each test,
// which then changes the encoded parts before writing: one adds notetracks, one breaks a track
// count, one plants an odd flag byte. The zone has to carry the script strings too, because the
// animation names its bones by their index in that list.
class XAnimLoadTest : public DatabaseTest
{
};

// The names {1, 0} index the caller's scriptStrings, so bone 0 becomes "tag_origin" and bone 1
// "j_hip". The parts point into enc->names, so enc must stay alive until the zone is written.
void EncodeWalk(XAnimEncoded* enc)
{
    std::vector<XAnimEncBone> bones(2);
    bones[0].rotKind = XANIM_ROT_QUAT48;
    bones[0].rotFrames = {0, 4, 9};
    bones[0].rotKeys = {{{0, 0, 0, 1}}, {{0, 0.6f, 0, 0.8f}}, {{0, 0, 0.6f, 0.8f}}};
    bones[0].transKind = XANIM_TRANS_SHORT;
    bones[0].transFrames = {0, 9};
    bones[0].transKeys = {{{0, 0, 0}}, {{4, 5, 6}}};
    bones[1].rotKind = XANIM_ROT_YAW_CONST;
    bones[1].rotKeys = {{{0, 0, 0.6f, 0.8f}}};
    XAnimEncode(bones, 9, enc);
    XAnimParts& p = enc->parts;
    p.name = "walk";
    p.bLoop = true;
    p.framerate = 30.0f;
    // Nine frames at 30 a second last 0.3 seconds, which is 3.33 cycles a second.
    p.frequency = 30.0f / 9.0f;
    enc->names = {1, 0};
    p.names = enc->names.data();
}

TEST_F(XAnimLoadTest, AnimationsRoundTripThroughAFastFile)
{
    XAnimEncoded enc;
    EncodeWalk(&enc);
    // Notify names are string indices as well: the second entry's 1 loads as "tag_origin".
    static XAnimNotifyInfo notify[2] = {{0, 0.25f}, {1, 1.0f}};
    enc.parts.notify = notify;
    enc.parts.notifyCount = 2;
    FFZone zone;
    zone.scriptStrings = {"j_hip", "tag_origin"};
    zone.assets = {{ASSET_TYPE_XANIMPARTS, {.parts = &enc.parts}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "anims");

    XAnimParts* p = DB_FindXAssetHeader(ASSET_TYPE_XANIMPARTS, "walk", false, 0).parts;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->numframes, 9);
    EXPECT_TRUE(p->bLoop);
    EXPECT_EQ(p->framerate, 30.0f);
    EXPECT_EQ(std::memcmp(p->boneCount, enc.parts.boneCount, sizeof(p->boneCount)), 0);
    EXPECT_STREQ(SL_ConvertToString(p->names[0], SCRIPTINSTANCE_SERVER), "tag_origin");
    EXPECT_STREQ(SL_ConvertToString(p->names[1], SCRIPTINSTANCE_SERVER), "j_hip");
    ASSERT_EQ(p->notifyCount, 2);
    EXPECT_STREQ(SL_ConvertToString(p->notify[1].name, SCRIPTINSTANCE_SERVER), "tag_origin");
    EXPECT_EQ(p->notify[0].time, 0.25f);

    // The loaded streams decode to exactly what the encoder's own do.
    const unsigned char map[2] = {0, 1};
    // Both arrays start zeroed, so the byte comparison below can't differ in members the decoder
    // leaves alone.
    DObjAnimMat fromFile[2] = {}, fromMemory[2] = {};
    XAnimCalcParts<unsigned char>(p, map, 0.3f, 1.0f, fromFile, nullptr);
    XAnimCalcParts<unsigned char>(&enc.parts, map, 0.3f, 1.0f, fromMemory, nullptr);
    EXPECT_EQ(std::memcmp(fromFile, fromMemory, sizeof(fromFile)), 0);
}

TEST_F(XAnimLoadTest, AnAnimationWhoseStreamsDoNotFitIsRefusedOnLoad)
{
    XAnimEncoded enc;
    EncodeWalk(&enc);
    enc.parts.boneCount[XANIM_ROT_NONE] = 3; // more rotation tracks than bones
    FFZone zone;
    zone.scriptStrings = {"j_hip", "tag_origin"};
    zone.assets = {{ASSET_TYPE_XANIMPARTS, {.parts = &enc.parts}}};
    // The "\x15" is a literal of its own because a hex escape takes in every hex digit after it,
    // and the "a" of "animation" is one.
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "animation 'walk' is corrupt: its track counts do not match its bones",
                     FF_LoadZoneBytes(FF_WriteZone(zone), "anims"));
}

TEST_F(XAnimLoadTest, AFlagByteOtherThanOneIsTakenAsTrue)
{
    XAnimEncoded enc;
    EncodeWalk(&enc);
    const uint8_t eleven = 11;
    // Assigning 11 to a bool would store 1, so the byte is copied in raw, and read back raw below.
    std::memcpy(&enc.parts.bLoop, &eleven, 1); // as a file may hold it
    FFZone zone;
    zone.scriptStrings = {"j_hip", "tag_origin"};
    zone.assets = {{ASSET_TYPE_XANIMPARTS, {.parts = &enc.parts}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "anims");
    XAnimParts* p = DB_FindXAssetHeader(ASSET_TYPE_XANIMPARTS, "walk", false, 0).parts;
    ASSERT_NE(p, nullptr);
    uint8_t stored;
    std::memcpy(&stored, &p->bLoop, 1);
    EXPECT_EQ(stored, 1);
    EXPECT_FALSE(p->bDelta);
}
} // namespace
