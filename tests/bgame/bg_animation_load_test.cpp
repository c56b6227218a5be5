// Loading the player animations: the first pass collects names into the tree "multiplayer", the tree is
// built, the records are filled from it, and the second pass resolves the names; and the note types.
#include "script/scr_compiler_fixture.h"

#include "anim/xanim.h"
#include "bgame/bg_animation.h"
#include "bgame/bg_weapons_def.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "server/server.h"
#include "support/server_running.h"
#include "tools/xanim_encoder.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// Each test starts with five small animations loaded from a zone built in memory and with an empty
// server context as bgs. The test then supplies the tree and the script through Load and reads the
// filled records from context_.
class AnimLoadTest : public ScriptCompilerTest
{
  protected:
    void SetUp() override
    {
        ScriptCompilerTest::SetUp();
        ServerRunning_Set(true);
        Encode(&void_, "void", 1, 30.0f, false);
        Encode(&stand_, "stand", 1, 30.0f, false);
        // Cleared after the encoding, which was given one frame, so that the load meets an
        // animation without a length and has to fall back to a default duration.
        stand_.parts.numframes = 0; // no length at all
        Encode(&short_, "short", 6, 30.0f, false);
        Encode(&walk_, "walk", 30, 24.0f, true);
        Encode(&fire_, "fire", 15, 30.0f, false);
        FFZone zone;
        for (XAnimEncoded* e : {&void_, &stand_, &short_, &walk_, &fire_})
            zone.assets.push_back({ASSET_TYPE_XANIMPARTS, {.parts = &e->parts}});
        FF_LoadZoneBytes(FF_WriteZone(zone), "anims", 1);
        // Loading the zone only queues its entries. They are linked here, under the write lock, so
        // that the animations can be found when a test builds its tree.
        DB_TakeWriteLock();
        DB_LinkQueuedEntries();
        DB_ReleaseWriteLock();

        context_ = std::make_unique<bgs_t>();
        savedBgs_ = bgs;
        bgs = context_.get();
        // 1 is the server side, 0 the client side. On the server the note types stay 0.
        bgs->anim_user = 1;
        bgs->AllocXAnim = ScrTest_Alloc;
    }
    void TearDown() override
    {
        bgs = savedBgs_;
        context_.reset();
        ScriptCompilerTest::TearDown();
    }

    // The encoder is not given the name, rate or loop flag, so they are written into the parts
    // afterwards. The name is kept as a pointer and must outlive the parts; the callers pass
    // literals.
    static void Encode(XAnimEncoded* enc, const char* name, uint16_t frames, float framerate, bool loop)
    {
        XAnimEncode({}, frames, enc);
        enc->parts.name = name;
        enc->parts.framerate = framerate;
        enc->parts.bLoop = loop;
    }

    // Loads the tree and the script as the server's context does at level start.
    CaughtComError Load(const std::string& script, const char* tree = kTree)
    {
        AddFiles({{"animtrees/multiplayer.atr", tree}, {"mp/playeranim_wii_sp.script", script}});
        Scr_BeginLoadScripts(SV, 1);
        Scr_PostCompileScripts(SV);
        Scr_EndLoadScripts(SV);
        // Only the animation load is caught. An error raised by the script steps before it is not
        // turned into a result.
        return CatchComError([] { BG_LoadAnim("mp/sample_level"); });
    }

    // The comparison is case-sensitive, unlike the script's own name matching: the blend node is
    // found as "Torso", in the script's spelling, and not as "torso". Returns null when no record
    // has the name.
    const animation_s* Find(const char* name) const
    {
        const animScriptData_t& data = context_->animScriptData;
        for (unsigned int i = 0; i < data.numAnimations; ++i)
        {
            if (!strcmp(data.animations[i].name, name))
                return &data.animations[i];
        }
        return nullptr;
    }

    // Four leaves under two nodes, a "turning" node without children, and the root added by the
    // build: eight entries.
    static constexpr const char* kTree =
        "legs\n{\n\tstand\n\tshort\n\twalk\n}\ntorso\n{\n\tfire\n}\nturning\n";

    XAnimEncoded void_, stand_, short_, walk_, fire_;
    std::unique_ptr<bgs_t> context_;
    bgs_t* savedBgs_ = nullptr;
};

// One item each for IDLE, WALK, FIREWEAPON and PAIN. WALK, Torso and SHORT are spelled differently
// from the tree, so the load succeeds only if names match without regard to case.
const char* const kScript =
    "animations\nstate COMBAT\n{\n"
    "\tIDLE\n\t{\n\t\tdefault\n\t\t{\n\t\t\tBOTH stand\n\t\t}\n\t}\n"
    "\tWALK\n\t{\n\t\tdefault\n\t\t{\n\t\t\tLEGS WALK TORSO Torso\n\t\t\tLEGS walk\n\t\t}\n\t}\n"
    "}\n"
    "defines\n#ADD_VEHICLE Jeep default drivers 1\n"
    "events\nFIREWEAPON\n{\n\tdefault\n\t{\n\t\tTORSO fire attach tag_weapon\n\t}\n}\n"
    "PAIN\n{\n\tdefault\n\t{\n\t\tTORSO SHORT\n\t}\n}\n";

TEST_F(AnimLoadTest, TwoPassesAroundTheTreeBuild)
{
    const CaughtComError e = Load(kScript);
    ASSERT_FALSE(e.raised) << e.message;
    const animScriptData_t& data = context_->animScriptData;
    ASSERT_NE(data.animTree.anims, nullptr);
    EXPECT_EQ(data.animTree.anims, context_->generic_human.tree.anims);
    EXPECT_EQ(data.numAnimations, XAnimGetAnimTreeSize(data.animTree.anims));
    EXPECT_STREQ(data.animations[0].name, "root");
    EXPECT_EQ(data.animations[0].flags, ANIMFL_UNUSED | ANIMFL_NOT_LEAF);

    // Leaves take the tree's names and lengths: none gives 500 ms, 0.2 s the 500 ms floor, 1.25 s 1250.
    const animation_s* stand = Find("stand");
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->duration, 500);
    EXPECT_EQ(stand->moveSpeed, 0.0f);
    EXPECT_EQ(stand->initialLerp, -1);
    const animation_s* shortAnim = Find("short");
    ASSERT_NE(shortAnim, nullptr);
    EXPECT_EQ(shortAnim->duration, 500);
    const animation_s* walk = Find("walk");
    ASSERT_NE(walk, nullptr);
    // 30 frames at 24 per second last 1.25 s, which is above the floor and is kept.
    EXPECT_EQ(walk->duration, 1250);
    EXPECT_EQ(walk->flags, ANIMFL_LOOPING);
    // The bit comes from the script, where the WALK move type plays this animation; the looping
    // flag comes from the encoded animation.
    EXPECT_EQ(walk->movetype, 1ull << ANIM_MT_WALK);
    EXPECT_EQ(walk->nameHash, BG_StringHashValue("walk"));
    const animation_s* fire = Find("fire");
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->flags, ANIMFL_FIREANIM);
    EXPECT_EQ(fire->initialLerp, 30);
    // A blend node keeps the script's spelling; a node the script never names is unused.
    const animation_s* torso = Find("Torso");
    ASSERT_NE(torso, nullptr);
    EXPECT_EQ(torso->flags, ANIMFL_NOT_LEAF);
    EXPECT_EQ(torso->duration, 0);
    EXPECT_EQ(data.animations[data.torsoAnim].name, std::string("Torso"));
    EXPECT_STREQ(data.animations[data.turningAnim].name, "unused");
    EXPECT_EQ(data.animations[data.turningAnim].flags, ANIMFL_UNUSED);

    // The second pass resolved to tree indexes; "WALK" and "walk" were one name.
    const animScriptItem_t* item = data.scriptAnims[0][ANIM_MT_WALK].items[0];
    // The pointer difference is the record's index, which is also its index in the tree.
    EXPECT_EQ(item->commands[0].animIndex[0], walk - data.animations);
    EXPECT_EQ(item->commands[1].animIndex[0], walk - data.animations);
    EXPECT_EQ(item->commands[0].animIndex[1], (int)data.torsoAnim);
    EXPECT_EQ(item->commands[0].animDuration[0], 1250);
    // Both passes took items from the pool: four in each.
    EXPECT_EQ(data.numScriptItems, 8);
    // The attach tag is a canonical string of the server; vehicles are found by their script string.
    const animScriptItem_t* fireItem = data.scriptEvents[ANIM_ET_FIREWEAPON].items[0];
    EXPECT_STREQ(SL_ConvertToString(fireItem->commands[0].tagName, SV), "tag_weapon");
    // The script defines "Jeep", yet the lookup goes by the lower-case string. SL_GetString takes
    // a reference, so each one is given back after its lookup.
    const unsigned int jeep = SL_GetString("jeep", 0, SV);
    EXPECT_EQ(BG_GetVehicleAnimSetIndex((unsigned short)jeep), 0);
    SL_RemoveRefToString(SV, jeep);
    const unsigned int truck = SL_GetString("truck", 0, SV);
    EXPECT_EQ(BG_GetVehicleAnimSetIndex((unsigned short)truck), -1);
    SL_RemoveRefToString(SV, truck);
    // Server context: no note types.
    for (const animation_s& anim : data.animations)
        EXPECT_EQ(anim.noteType, 0);
}

TEST_F(AnimLoadTest, ErrorsOfTheLoad)
{
    CaughtComError e = Load("events\nPAIN\n{\n\tdefault\n\t{\n\t\tTORSO nothere\n\t}\n}\n");
    EXPECT_TRUE(e.raised);
    // The name is registered in the first pass; the tree does not hold it.
    EXPECT_NE(e.message.find("nothere"), std::string::npos) << e.message;
}

TEST_F(AnimLoadTest, MissingScriptFile)
{
    AddFiles({{"animtrees/multiplayer.atr", kTree}});
    EXPECT_COM_ERROR(ERR_DROP,
                     PLAIN_TEXT "Couldn't load player animation script mp/playeranim_wii_sp.script\n",
                     BG_AnimParseAnimScript(&context_->animScriptData, nullptr, nullptr, ""));
    // The second argument decides what a missing tree does: 1 raises an error, 0 returns null.
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Could not find animation tree 'nothing'",
                     BG_FindAnimTree("nothing", 1));
    EXPECT_EQ(BG_FindAnimTree("nothing", 0), nullptr);
}

TEST_F(AnimLoadTest, TooManyAnimationNames)
{
    std::string text = "events\nPAIN\n{\n";
    for (int item = 0; item < 3; ++item)
    {
        text += "\tdefault\n\t{\n";
        for (int i = 0; i < 6; ++i)
            text += "\t\tTORSO n" + std::to_string(item * 6 + i) + "\n";
        text += "\t}\n";
    }
    text += "}\n";
    const CaughtComError e = Load(text);
    EXPECT_EQ(e.message, PLAIN_TEXT "BG_AnimationIndexForString: exceeded maximum player animations (16): "
                                    "(mp/playeranim_wii_sp.script, line 28)");
}

TEST_F(AnimLoadTest, TreeLargerThanTheRecordsIsRefused)
{
    // Fourteen named leaves, the three nodes and the root: eighteen entries for sixteen records.
    std::string tree = "legs\n{\n";
    std::string script = "events\nPAIN\n{\n\tdefault\n\t{\n";
    for (int i = 0; i < 14; ++i)
    {
        tree += "\tn" + std::to_string(i) + "\n";
        script += "\t\tTORSO n" + std::to_string(i) + "\n";
        // An item is closed after n6 and again after n13. The second time this opens a third item
        // that stays empty and is closed by the script's last lines.
        if (i % 7 == 6)
            script += "\t}\n\tdefault\n\t{\n";
    }
    tree += "}\ntorso\nturning\n";
    script += "\t}\n}\n";
    // Fourteen names stay below the limit of sixteen in the first pass, so the error comes from
    // the size of the built tree.
    const CaughtComError e = Load(script, tree.c_str());
    EXPECT_EQ(e.message, PLAIN_TEXT "Player animation tree 'multiplayer' has 18 entries, max is 16");
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Player animation index 16 out of 0 to 0 range",
                     BG_LoadAnimForAnimIndex(16));
}

TEST_F(AnimLoadTest, TheSampleDiscsScriptLoads)
{
    const std::string path = std::string(BRANDVELL_BUILT_DISC) + "/code_post_gfx.ff";
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    // Only the n bytes just read are appended, as the last block is usually short: 5000 bytes
    // arrive as 4096 and then 904.
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    FF_LoadZoneBytes(bytes, "code_post_gfx", 1);
    DB_TakeWriteLock();
    DB_LinkQueuedEntries();
    DB_ReleaseWriteLock();
    // The tree and the script come from the zone here, so no files are added and no scripts
    // compiled; the loading of trees is opened directly before BG_LoadAnim needs it.
    const CaughtComError e = CatchComError(
        []
        {
            BG_LoadPlayerAnimTypes();
            Scr_BeginLoadAnimTrees(SV, 1);
            BG_LoadAnim("mp/sample_level");
        });
    ASSERT_FALSE(e.raised) << e.message;
    EXPECT_EQ(g_playerAnimTypeNamesCount, 9);
    const animScriptData_t& data = context_->animScriptData;
    EXPECT_EQ(data.numAnimations, 15u);
    // Far more items than one: both passes fit the pool.
    EXPECT_EQ(data.numScriptItems, 2 * 17);
    EXPECT_EQ(data.scriptAnims[0][ANIM_MT_IDLE].numItems, 2);
    EXPECT_EQ(data.scriptEvents[ANIM_ET_VEHICLE_ENTRY].numItems, 1);
    const animation_s* walk = Find("pb_walk");
    ASSERT_NE(walk, nullptr);
    // One animation played by two move types collects a bit for each.
    EXPECT_EQ(walk->movetype, (1ull << ANIM_MT_WALK) | (1ull << ANIM_MT_WALKBK));
    EXPECT_EQ(walk->duration, 1000);
    EXPECT_TRUE(walk->flags & ANIMFL_LOOPING);
    EXPECT_TRUE(Find("pt_fire")->flags & ANIMFL_FIREANIM);
    EXPECT_TRUE(Find("pb_death")->flags & ANIMFL_DEATHANIM);
    EXPECT_EQ(Find("pb_stand_alert")->initialLerp, 200);
}

// Builds the context by hand, without a script or tree: four records and one reload item whose
// single command names record 2 in its first slot and record 3 in its second.
TEST(AnimNoteTypes, ReloadAnimationsOnTheClientSide)
{
    auto context = std::make_unique<bgs_t>();
    bgs_t* saved = bgs;
    bgs = context.get();
    animScriptData_t& data = context->animScriptData;
    data.numAnimations = 4;
    animScriptItem_t& item = data.scriptItems[0];
    item.numCommands = 1;
    item.commands[0].bodyPart[0] = ANIM_BP_TORSO;
    item.commands[0].animIndex[0] = 2;
    item.commands[0].bodyPart[1] = -1;
    item.commands[0].animIndex[1] = 3;
    data.scriptEvents[ANIM_ET_RELOAD].numItems = 1;
    data.scriptEvents[ANIM_ET_RELOAD].items[0] = &item;
    // A leftover value on a record that no reload command names; the setup has to reset it to 0.
    data.animations[1].noteType = 5;
    context->anim_user = 0;
    BG_SetupAnimNoteTypes(&data);
    EXPECT_EQ(data.animations[1].noteType, 0);
    EXPECT_EQ(data.animations[2].noteType, 1);
    EXPECT_EQ(data.animations[3].noteType, 1); // any slot with a body part, the sound marker too
    context->anim_user = 1;
    // The second run, now as the server, must also clear the 1 that the client run has just set.
    BG_SetupAnimNoteTypes(&data);
    EXPECT_EQ(data.animations[2].noteType, 0);
    // The global is restored while the local context still exists, since that is freed at the end
    // of the test.
    bgs = saved;
}
} // namespace
