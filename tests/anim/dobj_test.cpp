// Animated objects from model lists: attachments by bone name, melds with duplicate bones, the bone
// limit, the shared empty record, freeing, radius, the object's small state, and the order in which the
// slot tables archive and restore objects around a fast-file change.
#include "anim/anim.h"
#include "anim/anim_db.h"
#include "anim/dobj.h"
#include "client/client.h"
#include "core/com_dobj.h"
#include "script/scr_memorytree.h"
#include "script/scr_vm_fixture.h"
#include "support/static_pools.h"
#include "tools/xanim_encoder.h"

#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace
{
// Holds what TestAlloc handed out until TearDown. It is a global because the allocator is a plain
// function that receives nothing but a size.
std::vector<void*> g_blocks;
// Memory comes back zeroed, and the tests never free it themselves.
void* TestAlloc(int size)
{
    g_blocks.push_back(std::calloc(1, size));
    return g_blocks.back();
}

// The model together with the arrays it points into. Copying one, or resizing its vectors after
// Model has run, would leave the XModel pointing at the wrong storage.
struct TestModel
{
    XModel model{};
    std::vector<uint16_t> names;
    std::vector<DObjAnimMat> base;
};

// Brings up the string table and the animation system for each test and offers small models made
// from lists of bone names. Tests free the objects they create themselves.
class DObjTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        MT_Init(SCRIPTINSTANCE_SERVER);
        // The string table comes up before DObjInit because objects keep their duplicate records
        // as script strings.
        SL_Init(SCRIPTINSTANCE_SERVER);
        XAnimInit();
        DObjInit();
    }
    void TearDown() override
    {
        // Shutdown comes before the blocks are released, as the animation trees that objects were
        // given live in those blocks.
        DObjShutdown();
        for (void* p : g_blocks)
            std::free(p);
        g_blocks.clear();
        EngineTest::TearDown();
    }

    static uint16_t Name(const char* text) { return (uint16_t)SL_GetString(text, 0, SCRIPTINSTANCE_SERVER); }

    // Bone names separated by spaces; bone 0 is the only root bone.
    TestModel* Model(const char* name, const std::string& bones, float radius = 0)
    {
        // Models come from a fixed array of eight and the count is not checked, so a test may make
        // at most eight. The array never moves, which keeps the returned pointers valid.
        TestModel* m = &models_[count_++];
        size_t at = 0;
        while (at < bones.size())
        {
            size_t end = bones.find(' ', at);
            if (end == std::string::npos)
                end = bones.size();
            m->names.push_back(Name(bones.substr(at, end - at).c_str()));
            // After the last name this steps past the end of the text and stops the loop. An empty
            // text would give a model without bones.
            at = end + 1;
        }
        // Puts each bone's base pose at the origin without rotation. parentList stays null, so
        // tests that walk the hierarchy set it themselves.
        m->base.assign(m->names.size(), DObjAnimMat{{0, 0, 0, 1}, {0, 0, 0}, 1});
        m->model.name = name;
        m->model.numBones = (uint8_t)m->names.size();
        m->model.numRootBones = 1;
        m->model.boneNames = m->names.data();
        m->model.baseMat = m->base.data();
        m->model.radius = radius;
        return m;
    }

    // One byte per model, stored right behind the model pointers: the object-wide number of the
    // bone it hangs from, or 255 for none.
    static const uint8_t* Parents(const DObj_s* obj)
    {
        return (const uint8_t*)(obj->models + obj->numModels);
    }
    // The record contains zero bytes, so read it by duplicatePartsSize and not as a C string.
    static const uint8_t* Record(const DObj_s* obj)
    {
        return (const uint8_t*)SL_ConvertToString(obj->duplicateParts, SCRIPTINSTANCE_SERVER);
    }

    TestModel models_[8];
    int count_ = 0;
    DObj_s obj_{};
};

TEST_F(DObjTest, OneModelHasNoParentsAndSharesTheEmptyRecord)
{
    TestModel* root = Model("soldier", "root spine head", 30);
    DObjModel_s list[1] = {{&root->model, 0, true}};
    // The last four arguments are the entity number, server flag, local player flag and local
    // client index, as the checks here and in the flags test show.
    DObjCreateExt(list, 1, nullptr, &obj_, 7, true, false, -1);
    EXPECT_EQ(obj_.numModels, 1);
    EXPECT_EQ(obj_.numBones, 3);
    EXPECT_EQ(obj_.models[0], &root->model);
    EXPECT_EQ(Parents(&obj_)[0], 255);
    // One bit per model, with model 0 in the lowest bit.
    EXPECT_EQ(obj_.ignoreCollision, 1u);
    EXPECT_EQ(obj_.entnum, 7);
    EXPECT_EQ(obj_.duplicateParts, DObjGetEmptyDuplicateParts());
    EXPECT_NE(obj_.duplicateParts, 0);
    // An object without duplicates still has 16 bytes of bone bits and the closing zero.
    EXPECT_EQ(obj_.duplicatePartsSize, 17);
    EXPECT_EQ(obj_.radius, 30);
    EXPECT_TRUE(DObjIsServer(&obj_));
    EXPECT_STREQ(DObjGetBoneName(&obj_, 2), "head");
    // The model has bones 0 to 2, so 3 is just past the end and gives null.
    EXPECT_EQ(DObjGetBoneName(&obj_, 3), nullptr);

    DObjFree(&obj_);
    EXPECT_EQ(obj_.models, nullptr);
    EXPECT_EQ(obj_.numModels, 0);
    // Freeing drops the object's reference to the record, while the shared record itself must stay
    // readable, as checked next.
    EXPECT_EQ(obj_.duplicateParts, 0);
    // The shared record outlives the object.
    EXPECT_EQ(std::string(SL_ConvertToString(DObjGetEmptyDuplicateParts(), SCRIPTINSTANCE_SERVER), 17),
              std::string(17, '\0'));
}

TEST_F(DObjTest, AttachmentsHangFromTheNearestEarlierBoneOfTheirName)
{
    TestModel* root = Model("soldier", "root tag_weapon hand", 30);
    root->base[1].trans[0] = 3, root->base[1].trans[1] = 4; // 5 from the origin
    TestModel* gun = Model("gun", "gun_root tag_weapon", 28);
    TestModel* scope = Model("scope", "scope_root", 2);
    TestModel* lost = Model("flag", "flag_root", 1);
    // Bone numbers run on through the list: soldier 0 to 2, gun 3 and 4, scope 5, flag 6. The
    // flag's tag exists nowhere, so it gets a warning and no parent but still counts as a bone.
    DObjModel_s list[4] = {{&root->model, Name("tag_weapon"), false},
                           {&gun->model, Name("tag_weapon"), false},
                           {&scope->model, Name("tag_weapon"), true},
                           {&lost->model, Name("tag_nowhere"), false}};
    ClearPrintHistory();
    DObjCreate(list, 4, nullptr, &obj_, 0);
    EXPECT_EQ(obj_.numBones, 7);
    EXPECT_EQ(Parents(&obj_)[0], 255); // the root's name plays no part
    EXPECT_EQ(Parents(&obj_)[1], 1);
    // tag_weapon is both bone 1 and bone 4. The search for the scope's place meets the later
    // model's bone first, so 4 wins.
    EXPECT_EQ(Parents(&obj_)[2], 4); // the gun's tag_weapon, not the soldier's
    EXPECT_EQ(Parents(&obj_)[3], 255);
    // Only the third model ignores collision, which is bit 2, or 4.
    EXPECT_EQ(obj_.ignoreCollision, 4u);
    EXPECT_NE(PrintHistory().find(
                  "WARNING: Part 'tag_nowhere' not found in model 'soldier' or any of its descendants\n"),
              std::string::npos)
        << PrintHistory();
    // The gun: 28 plus its bone's 5 from the origin. The scope hangs from a bone the root model lacks.
    EXPECT_NEAR(obj_.radius, 33, 1e-4);
    EXPECT_EQ(obj_.duplicateParts, DObjGetEmptyDuplicateParts());
    DObjFree(&obj_);
}

TEST_F(DObjTest, MeldedBonesDuplicateEarlierOnesInAscendingPairs)
{
    // Object-wide numbers: body 0 to 2, then head 3, spine 4 and jaw 5 of the second model, then
    // brim 6. The names head and spine occur twice.
    TestModel* root = Model("body", "root spine head");
    TestModel* head = Model("head", "head spine jaw");
    TestModel* stray = Model("hat", "brim");
    // An empty bone name and a zero one both ask for a meld instead of an attachment.
    DObjModel_s list[3] = {
        {&root->model, 0, false}, {&head->model, Name(""), false}, {&stray->model, 0, false}};
    ClearPrintHistory();
    DObjCreate(list, 3, nullptr, &obj_, 0);
    // 17 bytes for a record without duplicates plus two bytes for each of the two pairs.
    ASSERT_EQ(obj_.duplicatePartsSize, 17 + 4);
    const uint8_t* r = Record(&obj_);
    // Bits count from the top of the byte: 0x80 >> 3 is 0x10 and 0x80 >> 4 is 0x08.
    EXPECT_EQ(r[0], 0x18); // bones 3 and 4
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(r[i], 0) << i;
    // Bone numbers are stored plus one, which leaves 0 free to end the list. 4, 3 means that bone
    // 3 copies bone 2 (head), and 5, 2 that bone 4 copies bone 1 (spine).
    const uint8_t pairs[] = {4, 3, 5, 2, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r[16 + i], pairs[i]) << i;
    // A melded model has no attach bone, even though its root matches a bone of the body.
    EXPECT_EQ(Parents(&obj_)[1], 255);
    EXPECT_NE(PrintHistory().find(
                  "WARNING: Attempting to meld model, but root part 'brim' of model 'hat' not found "
                  "in model 'body' or any of its descendants\n"),
              std::string::npos);
    ClearPrintHistory();
    DObjDumpInfo(&obj_);
    // Each model is listed with the number of its first bone, hence 0, 3 and 6.
    EXPECT_NE(PrintHistory().find("\nModels:\n0: 'body'\n3: 'head'\n6: 'hat'\n\nBones:\nBone 0: 'root'\n"),
              std::string::npos)
        << PrintHistory();
    EXPECT_NE(
        PrintHistory().find(
            "Bone 6: 'brim'\n\nPart duplicates:\n3 ('head') -> 2 ('head')\n4 ('spine') -> 1 ('spine')\n\n"),
        std::string::npos)
        << PrintHistory();

    // The same meld gets the same record; freeing one object keeps the other's.
    std::string want((const char*)r, 21);
    DObj_s other{};
    // The hat is left out. It shares no bones and adds no pairs, so the record's bytes come out
    // the same as with all three models.
    DObjCreate(list, 2, nullptr, &other, 0);
    EXPECT_EQ(std::string((const char*)Record(&other), 21), want);
    DObjFree(&obj_);
    EXPECT_EQ(std::string((const char*)Record(&other), 21), want);
    DObjFree(&other);
}

TEST_F(DObjTest, ABoneLimitOf128AndAModelLimitOf32)
{
    // Two models of 64 bones reach the limit of 128 exactly. The single bone of the third makes
    // 129 and must raise the drop error.
    std::string bones;
    for (int i = 0; i < 64; ++i)
        bones += (i ? " b" : "b") + std::to_string(i);
    TestModel* a = Model("big", bones);
    TestModel* b = Model("bigger", bones);
    TestModel* c = Model("extra", "one");
    // The later models hang from b0 by name, so they are attached and not melded.
    DObjModel_s list[3] = {
        {&a->model, 0, false}, {&b->model, Name("b0"), false}, {&c->model, Name("b0"), false}};
    DObjCreate(list, 2, nullptr, &obj_, 0);
    EXPECT_EQ(obj_.numBones, 128);
    DObjFree(&obj_);
    ClearPrintHistory();
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "dobj for xmodel 'big' has more than 128 bones (see console for details)",
                     DObjCreate(list, 3, nullptr, &obj_, 0));
    // The bones are printed before the error is raised. The one too many has number 128, as
    // numbering starts at 0.
    EXPECT_NE(PrintHistory().find("Model 'extra':\nBone 128: 'one'\n"), std::string::npos);

    // 33 models of one bone each stay far below the bone limit, so the limit on models is what
    // stops this creation.
    DObjModel_s many[33];
    for (auto& m : many)
        m = {&c->model, Name("one"), false};
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "dobj has 33 models (1 to 32 allowed)",
                     DObjCreate(many, 33, nullptr, &obj_, 0));
}

TEST_F(DObjTest, FlagsLocalClientAndIKState)
{
    TestModel* root = Model("dog", "root");
    DObjModel_s list[1] = {{&root->model, 0, false}};
    DObjCreateExt(list, 1, nullptr, &obj_, 0, false, true, 0);
    EXPECT_FALSE(DObjIsServer(&obj_));
    EXPECT_TRUE(DObjIsLocalPlayer(&obj_));
    EXPECT_EQ(DObjGetLocalClientIndex(&obj_), 0);
    // The server flag is set and the local player flag cleared after creation, each through the
    // same call with 1 or 0.
    DObjSetFlag(&obj_, DOBJ_FLAG_SERVER, 1);
    EXPECT_TRUE(DObjHasFlag(&obj_, DOBJ_FLAG_SERVER));
    DObjSetFlag(&obj_, DOBJ_FLAG_LOCAL_PLAYER, 0);
    EXPECT_FALSE(DObjIsLocalPlayer(&obj_));
    EXPECT_EQ(DObjGetIKStateIndex(&obj_), 0);
    // The index is kept plus one: setting 0 reads back as 1, and setting -1 reads back as 0, the
    // state of a new object.
    DObjSetIKStateIndex(&obj_, 0);
    EXPECT_EQ(DObjGetIKStateIndex(&obj_), 1);
    DObjSetIKStateIndex(&obj_, -1);
    EXPECT_EQ(DObjGetIKStateIndex(&obj_), 0);
    DObjFree(&obj_);
}

TEST_F(DObjTest, ATreeGivenAtCreationGetsMapsForTheNewModels)
{
    TestModel* first = Model("first", "root a");
    // Bone a is number 1 in the first model and 3 here, so a map left over from the first model
    // would give the wrong bone.
    TestModel* second = Model("second", "root x y a");
    std::vector<XAnimEncBone> bone(1);
    bone[0].rotKind = XANIM_ROT_QUAT48_CONST;
    bone[0].rotKeys = {{0, 0, 0, 1}};
    XAnimEncoded enc;
    XAnimEncode(bone, 10, &enc);
    enc.names = {Name("a")};
    enc.parts.names = enc.names.data();
    enc.parts.name = "idle";
    XAnim_s* anims = XAnimCreateAnims("tree", 2, TestAlloc);
    // Entry 1 is the leaf with the encoded one-bone animation, and the blend below makes entry 0
    // its parent.
    anims->entries[1].parts = &enc.parts;
    XAnimBlend(anims, 0, "root", 1, 1, 0);
    XAnimTree_s* tree = XAnimCreateTree(anims, TestAlloc);

    DObjModel_s list1[1] = {{&first->model, 0, false}}, list2[1] = {{&second->model, 0, false}};
    DObjCreate(list1, 1, tree, &obj_, 0);
    XAnimInfo* leaf = XAnimAllocInfo(&obj_, 1, 0);
    // Looks the map up afresh on each call, because creating the object again may give the leaf a
    // different map string.
    auto mapped = [&]
    {
        return ((const XAnimToXModel*)SL_ConvertToString(leaf->animToModel, SCRIPTINSTANCE_SERVER))
            ->boneIndex[0];
    };
    EXPECT_EQ(mapped(), 1);
    DObjFree(&obj_);
    // The same tree is used again. Its leaf outlives the first object, and creation with the tree
    // must rebuild the leaf's map for the second model.
    DObjCreate(list2, 1, tree, &obj_, 0);
    EXPECT_EQ(obj_.tree, tree);
    EXPECT_EQ(mapped(), 3);
    DObjFree(&obj_);
}
TEST_F(DObjTest, ArchivedObjectsComeBackWithTheirAttachmentsAndState)
{
    TestModel* root = Model("soldier", "root tag_weapon tag_weapon_left");
    TestModel* gun = Model("gun", "gun_root tag_clip");
    TestModel* clip = Model("clip", "clip_root");
    TestModel* head = Model("head", "root head");
    // Covers a root, two attachments in a chain and a meld. Bones: soldier 0 to 2, gun 3 and 4,
    // clip 5, head 6 and 7.
    DObjModel_s list[4] = {{&root->model, 0, false},
                           {&gun->model, Name("tag_weapon_left"), true},
                           {&clip->model, Name("tag_clip"), false},
                           {&head->model, 0, true}};
    XAnim_s* anims = XAnimCreateAnims("tree", 1, TestAlloc);
    XAnimTree_s* tree = XAnimCreateTree(anims, TestAlloc);
    DObjCreateExt(list, 4, tree, &obj_, 12, true, true, 0);
    // Bits in the first and last words show that the whole set of hidden parts survives, not just
    // its beginning.
    const uint32_t hidden[4] = {0x40000000, 0, 0, 1};
    DObjSetHidePartBits(&obj_, hidden);

    DObjArchive(&obj_);
    DObjUnarchive(&obj_);
    // 32 is the most models an object can have, so the array holds any result.
    DObjModel_s back[32];
    uint16_t numModels = 0, entnum = 0;
    XAnimTree_s* backTree = nullptr;
    DObjGetCreateParms(&obj_, back, &numModels, &backTree, &entnum);
    ASSERT_EQ(numModels, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(back[i].model, list[i].model) << i;
        EXPECT_EQ(back[i].ignoreCollision, list[i].ignoreCollision) << i;
        // Names must come back exactly. The gun's tag_weapon_left begins with the name of bone 1,
        // yet belongs to bone 2.
        EXPECT_EQ(back[i].boneName, list[i].boneName) << i;
    }
    EXPECT_EQ(Parents(&obj_)[1], 2);
    EXPECT_EQ(Parents(&obj_)[2], 4);
    // One pair: 16 + 2 + 1 bytes.
    EXPECT_EQ(obj_.duplicatePartsSize, 19); // the head's root duplicates the soldier's
    EXPECT_EQ(backTree, tree);
    EXPECT_EQ(entnum, 12);
    EXPECT_TRUE(DObjHasFlag(&obj_, DOBJ_FLAG_SERVER));
    EXPECT_TRUE(DObjIsLocalPlayer(&obj_));
    EXPECT_EQ(DObjGetLocalClientIndex(&obj_), 0);
    EXPECT_EQ(obj_.hidePartBits[0], 0x40000000u);
    EXPECT_EQ(obj_.hidePartBits[3], 1u);
    DObjFree(&obj_);
}
TEST_F(DObjTest, AnAttachmentWhoseTagIsMissingComesBackUnattachedNotMelded)
{
    TestModel* body = Model("body", "root spine");
    // The flag's root has the same name as the body's. Were the failed attachment taken for a
    // meld, that root would become a duplicate and the record would grow from 17 to 19 bytes.
    TestModel* flag = Model("flag", "root flag_pole");
    uint16_t tag = (uint16_t)SL_GetString("tag_flag", 0, SCRIPTINSTANCE_SERVER);
    DObjModel_s list[2] = {{&body->model, 0, false}, {&flag->model, tag, false}};
    const std::string warning =
        "WARNING: Part 'tag_flag' not found in model 'body' or any of its descendants\n";
    ClearPrintHistory();
    DObjCreateExt(list, 2, nullptr, &obj_, 3, true, false, -1);
    EXPECT_EQ(PrintHistory(), "^3" + warning);
    EXPECT_EQ(Parents(&obj_)[1], 255);
    EXPECT_EQ(obj_.duplicatePartsSize, 17); // the flag's root is its own, not the body's
    // The caller's name may go while the object lives; the object keeps what it needs.
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, tag);
    SL_GetString("tag_flap", 0, SCRIPTINSTANCE_SERVER); // would take the name's place, were it freed

    ClearPrintHistory();
    DObjArchive(&obj_);
    DObjUnarchive(&obj_);
    // Restoring looks for the tag again and gives the same warning, which takes the tag's name
    // still being known after the caller released it.
    EXPECT_EQ(PrintHistory(), "^3" + warning);
    EXPECT_EQ(Parents(&obj_)[1], 255);
    EXPECT_EQ(obj_.duplicatePartsSize, 17);
    EXPECT_EQ(obj_.duplicateParts, DObjGetEmptyDuplicateParts());
    // Both models keep all their bones: two and two.
    EXPECT_EQ(obj_.numBones, 4);
    DObjFree(&obj_);
}

TEST_F(DObjTest, HierarchyBitsFollowParentsDuplicatesAndAttachments)
{
    // soldier: 0 root, 1 spine (parent 0), 2 tag_weapon (parent 1), 3 leg (parent 0).
    TestModel* root = Model("soldier", "root spine tag_weapon leg");
    // Entries start at bone 1 and give the distance back to the parent, so leg is 3 - 3 = 0.
    uint8_t rootParents[3] = {1, 1, 3};
    root->model.parentList = rootParents;
    // gun on tag_weapon: 4 gun_root, 5 tag_clip (parent 4). head melded: 6 spine (dup of 1), 7 jaw (parent
    // 6).
    TestModel* gun = Model("gun", "gun_root tag_clip");
    uint8_t gunParents[1] = {1};
    gun->model.parentList = gunParents;
    TestModel* head = Model("head", "spine jaw");
    uint8_t headParents[1] = {1};
    head->model.parentList = headParents;
    DObjModel_s list[3] = {
        {&root->model, 0, false}, {&gun->model, Name("tag_weapon"), false}, {&head->model, 0, false}};
    DObjCreate(list, 3, nullptr, &obj_, 0);
    // Bit 0 is the top bit. Bone 5 needs 0, 1, 2, 4 and 5, which is 0xEC. Bone 7 needs its parent
    // 6, the bone 1 that 6 duplicates, and 0, which is 0xC3. Bone 8 does not exist and gives an
    // empty set.
    struct
    {
        int bone;
        uint32_t bits;
    } cases[] = {{5, 0xEC000000}, {7, 0xC3000000}, {3, 0x90000000}, {8, 0}};
    for (const auto& c : cases)
    {
        // All bits start set, so the call must overwrite all four words and not merely add to
        // them.
        int bits[4] = {-1, -1, -1, -1};
        DObjGetHierarchyBits(&obj_, c.bone, bits);
        EXPECT_EQ((uint32_t)bits[0], c.bits) << c.bone;
        EXPECT_EQ(bits[1] | bits[2] | bits[3], 0);
    }

    // The index goes in as well as out: a remembered number is tried first, and 255 stands for
    // known absent. Start it at another value to get a search.
    uint8_t index = 0;
    // The model name is matched without regard to case.
    EXPECT_TRUE(DObjGetModelBoneIndex(&obj_, "GUN", Name("tag_clip"), &index));
    EXPECT_EQ(index, 5); // a stale cache is searched again
    EXPECT_TRUE(DObjGetModelBoneIndex(&obj_, "gun", Name("tag_clip"), &index));
    EXPECT_FALSE(DObjGetModelBoneIndex(&obj_, "gun", Name("jaw"), &index));
    EXPECT_EQ(index, 255);
    EXPECT_FALSE(DObjGetModelBoneIndex(&obj_, "head", Name("jaw"), &index)); // known absent: no search
    DObjFree(&obj_);
}

TEST_F(DObjTest, CompletingABoneSetReachesWhatEachBoneDependsOn)
{
    // soldier: 0 root, 1 spine, 2 tag_weapon, 3 leg; gun on tag_weapon: 4 gun_root, 5 tag_clip;
    // head melded: 6 spine (duplicate of 1), 7 jaw.
    TestModel* root = Model("soldier", "root spine tag_weapon leg");
    uint8_t rootParents[3] = {1, 1, 3};
    root->model.parentList = rootParents;
    TestModel* gun = Model("gun", "gun_root tag_clip");
    uint8_t gunParents[1] = {1};
    gun->model.parentList = gunParents;
    TestModel* head = Model("head", "spine jaw");
    uint8_t headParents[1] = {1};
    head->model.parentList = headParents;
    DObjModel_s list[3] = {
        {&root->model, 0, false}, {&gun->model, Name("tag_weapon"), false}, {&head->model, 0, false}};
    DObjCreate(list, 3, nullptr, &obj_, 0);

    int bits[4] = {};
    // Even an empty set comes back with bone 0.
    DObjCompleteHierarchyBits(&obj_, bits);
    EXPECT_EQ((uint32_t)bits[0], 0x80000000u);
    // One bone completes to exactly its hierarchy; a set to the union of its bones' hierarchies.
    int all[4] = {};
    // Completing a set and asking for one bone's hierarchy must agree for each of the eight bones.
    // The union for bones 3 and 5 is gathered on the way.
    for (int b = 0; b < 8; ++b)
    {
        int one[4] = {}, want[4];
        one[b >> 5] = (int)(0x80000000u >> b);
        DObjCompleteHierarchyBits(&obj_, one);
        DObjGetHierarchyBits(&obj_, b, want);
        EXPECT_EQ(one[0], want[0]) << b;
        if (b == 3 || b == 5)
            all[0] |= want[0];
    }
    // Bone 3 is 0x10000000 and bone 5 is 0x04000000.
    int set[4] = {(int)0x14000000, 0, 0, 0};
    DObjCompleteHierarchyBits(&obj_, set);
    EXPECT_EQ(set[0], all[0]);

    EXPECT_EQ(DObjGetParentBone(&obj_, 5), 4);
    EXPECT_EQ(DObjGetParentBone(&obj_, 4), 2); // a root bone hangs from its attach bone
    // A number past the last bone gives 0, the same answer as for a child of bone 0, so check the
    // range first where the difference matters.
    EXPECT_EQ(DObjGetParentBone(&obj_, 8), 0);
    unsigned char children[4];
    ASSERT_EQ(DObjGetChildBones(&obj_, 0, children, 4), 2);
    EXPECT_EQ(children[0], 1);
    EXPECT_EQ(children[1], 3);
    // The last argument caps the result: of the two children, only the first is written and
    // counted.
    ASSERT_EQ(DObjGetChildBones(&obj_, 0, children, 1), 1);
    EXPECT_EQ(children[0], 1);
    EXPECT_EQ(DObjGetChildBones(&obj_, 2, children, 4), 0); // the gun hangs from it in another model

    unsigned char index = 255;
    EXPECT_FALSE(DObjGetBoneIndex(&obj_, Name("jaw"), &index)); // known absent: no search
    index = 5;
    EXPECT_TRUE(DObjGetBoneIndex(&obj_, Name("jaw"), &index)); // another bone's number: searched again
    EXPECT_EQ(index, 7);
    EXPECT_TRUE(DObjGetBoneIndex(&obj_, Name("spine"), &index));
    // spine is in both soldier and head, and the object-wide search returns the first model's
    // bone, not its duplicate 6.
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(DObjGetBoneIndex(&obj_, Name("tail"), &index));
    EXPECT_EQ(index, 255);
    // With the model given by its index, the search stays inside that model, but the result is
    // still an object-wide number.
    EXPECT_TRUE(DObjGetModelBoneIndex(&obj_, 2, Name("spine"), &index));
    EXPECT_EQ(index, 6);
    EXPECT_FALSE(DObjGetModelBoneIndex(&obj_, 1, Name("jaw"), &index));
    EXPECT_EQ(index, 255);
    index = 0;
    // The object has models 0 to 2, so index 3 is refused and the bone index is set to 255.
    EXPECT_FALSE(DObjGetModelBoneIndex(&obj_, 3, Name("jaw"), &index));
    EXPECT_EQ(index, 255);
    int modelIndex = -1;
    EXPECT_TRUE(DObjGetModelIndexFromBone(&obj_, Name("jaw"), &modelIndex));
    EXPECT_EQ(modelIndex, 2);
    EXPECT_FALSE(DObjGetModelIndexFromBone(&obj_, Name("tail"), &modelIndex));
    DObjFree(&obj_);
}

TEST_F(DObjTest, BonesAreClaimedOncePerFrameAndWrittenAsLocalPoses)
{
    TestModel* root = Model("dog", "root spine head");
    DObjModel_s list[1] = {{&root->model, 0, false}};
    DObjCreate(list, 1, nullptr, &obj_, 0);
    DObjAnimMat buf[3] = {};
    // A skeleton stamped 4 is stale at time 5. The check does more than answer: it also resets the
    // stamp and the buffer pointer.
    obj_.skel.timeStamp = 4;
    EXPECT_FALSE(DObjSkelExists(&obj_, 5));
    EXPECT_EQ(obj_.skel.timeStamp, 0);
    EXPECT_EQ(obj_.skel.mat, nullptr);
    DObjCreateSkel(&obj_, (char*)buf, 5);
    EXPECT_TRUE(DObjSkelExists(&obj_, 5));
    // Three bones of 32 bytes each: four floats of rotation, three of translation and one weight.
    EXPECT_EQ(DObjGetAllocSkelSize(&obj_), 96);

    const int wanted[4] = {(int)0xC0000000, 0, 0, 0}; // bones 0 and 1
    // Bone 2 is not in the wanted set, so there is nothing to claim. For bone 1 the first claim
    // returns true and marks it, and the second returns false, telling the caller that its pose is
    // already taken.
    EXPECT_FALSE(DObjSetRotTransIndex(&obj_, wanted, 2));
    EXPECT_TRUE(DObjSetRotTransIndex(&obj_, wanted, 1));
    EXPECT_FALSE(DObjSetRotTransIndex(&obj_, wanted, 1));
    EXPECT_EQ((uint32_t)obj_.skel.partBits.anim[0], 0x40000000u);
    // Here a number outside bones 0 to 2 gives false, while a valid but unwanted bone gives true.
    // That is the reverse of the call above.
    EXPECT_FALSE(DObjSetSkelRotTransIndex(&obj_, wanted, -1));
    EXPECT_FALSE(DObjSetSkelRotTransIndex(&obj_, wanted, 3));
    EXPECT_TRUE(DObjSetSkelRotTransIndex(&obj_, wanted, 2)); // not wanted: handled, nothing marked
    EXPECT_EQ((uint32_t)obj_.skel.partBits.anim[0], 0x40000000u);
    EXPECT_TRUE(DObjSetSkelRotTransIndex(&obj_, wanted, 0));
    EXPECT_EQ((uint32_t)obj_.skel.partBits.skel[0], 0x80000000u);
    // Bone 1 has a local pose but is not marked in skel, so the wanted pair is not complete.
    EXPECT_FALSE(DObjSkelAreBonesUpToDate(&obj_, wanted));

    // Clears the bone marks but keeps the buffer, so the same bones can be claimed again below.
    DObjClearSkel(&obj_);
    EXPECT_EQ(obj_.skel.mat, buf);
    int partBits[4] = {(int)0xE0000000, 0, 0, 0};
    float yaw90[3] = {0, 90, 0};
    // Leftover values that the control angles must clear along with setting the rotation.
    buf[1].trans[0] = 7;
    buf[1].transWeight = 3;
    DObjSetControlTagAngles(&obj_, partBits, 1, yaw90);
    EXPECT_EQ((uint32_t)obj_.skel.partBits.control[0], 0x40000000u);
    EXPECT_EQ((uint32_t)obj_.skel.partBits.anim[0], 0x40000000u);
    // 90 degrees of yaw is a turn about z: sine and cosine of 45 degrees in z and w.
    EXPECT_NEAR(buf[1].quat[2], 0.70710678f, 1e-5f);
    EXPECT_NEAR(buf[1].quat[3], 0.70710678f, 1e-5f);
    EXPECT_EQ(buf[1].trans[0], 0);
    EXPECT_EQ(buf[1].transWeight, 0);
    const float zero[3] = {0, 0, 0}, trans[3] = {1, 2, 3};
    DObjSetAngles(&buf[0], zero);
    EXPECT_NEAR(buf[0].quat[0], 0, 1e-6f);
    EXPECT_NEAR(buf[0].quat[3], 1, 1e-6f);
    DObjSetLocalTag(&obj_, partBits, 254, trans, zero); // never a bone
    EXPECT_EQ((uint32_t)obj_.skel.partBits.anim[0], 0x40000000u);
    // Null angles mean no rotation, hence w = 1. The second call on this bone fails its claim and
    // must leave the translation alone.
    EXPECT_TRUE(DObjSetLocalBoneIndex(&obj_, partBits, 2, trans, nullptr));
    EXPECT_EQ(buf[2].trans[2], 3);
    EXPECT_EQ(buf[2].quat[3], 1);
    EXPECT_FALSE(DObjSetLocalBoneIndex(&obj_, partBits, 2, zero, nullptr));
    EXPECT_EQ(buf[2].trans[2], 3);

    // Without a buffer the claim stands and nothing is written.
    obj_.skel.mat = nullptr;
    DObjSetLocalTag(&obj_, partBits, 0, trans, nullptr);
    // Bones 1 and 2 were claimed before, and bone 0 is now added: 0x40000000 + 0x20000000 +
    // 0x80000000.
    EXPECT_EQ((uint32_t)obj_.skel.partBits.anim[0], 0xE0000000u);
    DObjFree(&obj_);
}

TEST_F(DObjTest, BoundsBasePosesAndContentsComeFromTheModels)
{
    // soldier: 0 root, 1 spine at (0, 0, 10), 2 tag_weapon at (10, 0, 20) turned 90 about z; a gun on
    // tag_weapon: 3 gun_root, 4 tag_clip one unit along the gun's x.
    TestModel* root = Model("soldier", "root spine tag_weapon");
    uint8_t rootParents[2] = {1, 1};
    int16_t rootQuats[8] = {0, 0, 0, 32767, 0, 0, 23170, 23170};
    // Offsets are relative to the parent: (10, 0, 10) on top of the spine's (0, 0, 10) gives the
    // (10, 0, 20) that base[2] states outright. The two descriptions must agree.
    float rootTrans[6] = {0, 0, 10, 10, 0, 10};
    root->model.parentList = rootParents;
    root->model.quats = rootQuats;
    root->model.trans = rootTrans;
    root->base[1].trans[2] = 10;
    root->base[2] = {{0, 0, 0.70710678f, 0.70710678f}, {10, 0, 20}, 2};
    const float rootMins[3] = {-5, -5, 0}, rootMaxs[3] = {5, 5, 15};
    std::memcpy(root->model.mins, rootMins, sizeof(rootMins));
    std::memcpy(root->model.maxs, rootMaxs, sizeof(rootMaxs));
    root->model.contents = 1;
    TestModel* gun = Model("gun", "gun_root tag_clip");
    uint8_t gunParents[1] = {1};
    int16_t gunQuats[4] = {0, 0, 0, 32767};
    float gunTrans[3] = {1, 0, 0};
    gun->model.parentList = gunParents;
    gun->model.quats = gunQuats;
    gun->model.trans = gunTrans;
    // A box from (0, 0, 0) to (2, 1, 1). tag_weapon turns it to x -1 to 0 and y 0 to 2, then moves
    // it to x 9 to 10 and z 20 to 21.
    XModelCollSurf_s box = {{0, 0, 0}, {2, 1, 1}, 0, 4, 0};
    gun->model.collSurfs = &box;
    gun->model.numCollSurfs = 1;
    gun->model.contents = 4;
    DObjModel_s list[2] = {{&root->model, 0, false}, {&gun->model, Name("tag_weapon"), false}};
    DObjCreate(list, 2, nullptr, &obj_, 0);

    float mins[3], maxs[3];
    DObjCalcBounds(&obj_, mins, maxs);
    // The union of the soldier's own bounds and the turned gun box: the gun raises x to 10 and z
    // to 21, while y keeps the soldier's 5.
    const float wantMins[3] = {-5, -5, 0}, wantMaxs[3] = {10, 5, 21};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(mins[k], wantMins[k], 1e-4f) << k;
        EXPECT_NEAR(maxs[k], wantMaxs[k], 1e-4f) << k;
    }
    DObjPhysicsGetBounds(&obj_, mins, maxs);
    // The physics bounds leave the gun out: the top is the soldier's 15, not 21.
    EXPECT_EQ(maxs[2], 15);

    DObjAnimMat mat;
    DObjGetBasePoseMatrix(&obj_, 2, &mat);
    EXPECT_EQ(mat.trans[0], 10);
    DObjGetBasePoseMatrix(&obj_, 4, &mat);
    EXPECT_NEAR(mat.trans[0], 10, 1e-4f);
    // The clip's offset (1, 0, 0) becomes (0, 1, 0) through the quarter turn, so it lies at (10,
    // 1, 20).
    EXPECT_NEAR(mat.trans[1], 1, 1e-4f);
    EXPECT_NEAR(mat.trans[2], 20, 1e-4f);

    // The models' contents are combined bit by bit: 1 | 4.
    EXPECT_EQ(DObjGetContents(&obj_), 5);
    EXPECT_TRUE(DObjHasContents(&obj_, 4));
    EXPECT_FALSE(DObjHasContents(&obj_, 8));
    EXPECT_FALSE(DObjHasCollmap(&obj_));
    EXPECT_EQ(DObjGetCollmap(&obj_), nullptr);
    EXPECT_EQ(DObjGetPhysPreset(&obj_), nullptr);

    // Levels of detail: a model beyond its levels adds no surfaces.
    root->model.numLods = 1;
    // One level each: the soldier's reaches to 100 and has two surfaces, the gun's reaches to 10
    // and has one. At distance 50 the soldier gets level 0 and the gun -1.
    root->model.lodInfo[0] = {100, 2, 0, {(int)0xC0000000, 0, 0, 0}};
    gun->model.numLods = 1;
    gun->model.lodInfo[0] = {10, 1, 0, {(int)0x40000000, 0, 0, 0}};
    const float at[3] = {50, 0, 0};
    char lods[2];
    DObjGetSurfaceData(&obj_, at, 1.0f, lods);
    EXPECT_EQ(lods[0], 0);
    EXPECT_EQ(lods[1], -1);
    // The scale divides the distance exactly, the same on every processor: 50 / 0.5 lands on the
    // root's boundary of 100, which is past its level (a reciprocal estimate would fall short of it).
    DObjGetSurfaceData(&obj_, at, 0.5f, lods);
    EXPECT_EQ(lods[0], -1);
    // A slightly larger scale brings the distance just under 100, so the level applies again.
    DObjGetSurfaceData(&obj_, at, 0.5000001f, lods);
    EXPECT_EQ(lods[0], 0);
    int bits[4];
    EXPECT_EQ(DObjGetSurfaces(&obj_, bits, lods), 2);
    EXPECT_EQ((uint32_t)bits[0], 0xC0000000u);
    // Set by hand to bring the gun's surface in, which makes 2 + 1 = 3 without another distance.
    lods[1] = 0;
    EXPECT_EQ(DObjGetSurfaces(&obj_, bits, lods), 3);
    EXPECT_EQ((uint32_t)bits[0], 0xC8000000u); // the gun's bone 1 is bone 4
    lods[0] = lods[1] = -1;
    EXPECT_EQ(DObjGetSurfaces(&obj_, bits, lods), 0);
    EXPECT_EQ(bits[0], 0);
    DObjFree(&obj_);
}
} // namespace

namespace
{
// The slot tables around a change of fast files, with the client's tables in use.
class DObjSlotArchiveTest : public DObjTest
{
  protected:
    // Builds on the object fixture and adds the handle tables. The flag model is shared by all
    // objects here, and with it the models array has room for seven bodies.
    void SetUp() override
    {
        DObjTest::SetUp();
        StaticPools_Init();
        Com_InitDObj();
        cl_maxLocalClients = 1;
        flag_ = Model("flag", "flag_root");
    }
    void TearDown() override
    {
        // The client count is a global, so it is put back to zero for the tests that follow.
        cl_maxLocalClients = 0;
        DObjTest::TearDown();
    }

    // A body named for its handle with a flag melded on that shares none of its bones: every creation of
    // the object, the one that restores it included, prints a warning naming the body.
    void Create(bool server, int handle)
    {
        // The model keeps a bare pointer to this text. A std::list does not move its elements when
        // it grows, as a vector would.
        names_.push_back((server ? "server_" : "client_") + std::to_string(handle));
        TestModel* body = Model(names_.back().c_str(), "root");
        DObjModel_s list[2] = {{&body->model, 0, false}, {&flag_->model, 0, false}};
        if (server)
            Com_ServerDObjCreate(list, 2, nullptr, handle);
        else
            Com_ClientDObjCreate(list, 2, nullptr, handle, 0);
    }
    // Builds the exact text that creating the given bodies in this order prints, so a single
    // comparison checks which objects were restored and in what order.
    static std::string Restored(const std::vector<const char*>& bodies)
    {
        std::string text;
        for (const char* body : bodies)
            text +=
                std::string("^3WARNING: Attempting to meld model, but root part 'flag_root' of model 'flag' "
                            "not found in model '") +
                body + "' or any of its descendants\n";
        return text;
    }

    TestModel* flag_ = nullptr;
    std::list<std::string> names_; // the bodies' names, which must stay put
};

TEST_F(DObjSlotArchiveTest, ClientObjectsComeBackInHandleOrderThenServerObjectsInEntityOrder)
{
    // Made in an order unlike either map's, so that slots run in neither handle nor entity order.
    Create(true, 1023);
    Create(false, 2175);
    Create(true, 0);
    Create(false, 0);
    Create(false, 1024);
    Create(false, 2048);
    // Drops the warnings from the first creation, leaving just what saving and loading print.
    ClearPrintHistory();
    DB_SaveDObjs();
    // Saving creates nothing and so prints nothing; the warnings come from loading.
    EXPECT_EQ(PrintHistory(), "");
    DB_LoadDObjs();
    // Client objects come first by ascending handle, then server objects by entity number,
    // although they were made in a mixed order.
    EXPECT_EQ(PrintHistory(),
              Restored({"client_0", "client_1024", "client_2048", "client_2175", "server_0", "server_1023"}));

    // Without a local client only the server's objects go through the change.
    cl_maxLocalClients = 0;
    ClearPrintHistory();
    DB_SaveDObjs();
    DB_LoadDObjs();
    EXPECT_EQ(PrintHistory(), Restored({"server_0", "server_1023"}));
}
} // namespace
