// The yard's soldier against the ragdoll config the disc runs: his skeleton computes to the base pose his
// model stores, the tags the living soldier uses stay where they stood, and every capsule of definition 1
// lies along its limb with the hinges bending the way their limits assume.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "core/com_dobj.h"
#include "core/q_angles.h"
#include "database/database.h"
#include "script/scr_stringlist.h"
#include "support/fastfile_support.h"
#include "support/static_pools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A bone definition of the config: its capsule runs from start towards end.
struct CfgBone
{
    std::string start, end;
    bool mirror;
};

struct CfgDef
{
    std::vector<CfgBone> bones;
    std::vector<int> hingeBones;        // bone definitions joined to their parent by a hinge
    std::vector<std::string> followers; // base-lerp and pinned bones
};

CfgDef ReadDefinitionOne()
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/ragdoll.cfg");
    CfgDef def;
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string command;
        int index = -1;
        if (!(words >> command >> index) || index != 1)
            continue;
        if (command == "ragdoll_bone")
        {
            CfgBone bone;
            std::string skip;
            int mirror = 0;
            // start end radius percent mass friction parent mirror
            words >> bone.start >> bone.end >> skip >> skip >> skip >> skip >> skip >> mirror;
            bone.mirror = mirror != 0;
            def.bones.push_back(bone);
        }
        else if (command == "ragdoll_joint")
        {
            int bone = 0;
            std::string type;
            if (words >> bone >> type && type == "hinge")
                def.hingeBones.push_back(bone);
        }
        else if (command == "ragdoll_baselerp_bone" || command == "ragdoll_pin_bone")
        {
            std::string name;
            words >> name;
            def.followers.push_back(name);
        }
    }
    return def;
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

class YardSoldierSkeletonTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        StaticPools_Init();
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sample_yard.ff", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        FF_LoadZoneBytes(bytes, "sample_yard");
        soldier_ = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, "sample_yard_soldier", false, 0).model;
        ASSERT_NE(soldier_, nullptr);
    }
    void TearDown() override
    {
        Com_InitDObj();
        DObjShutdown();
        DB_ResetDatabaseForTest();
        DatabaseTest::TearDown();
    }
    // The model's bone of that name; fails the test when it has none.
    int Bone(const std::string& name) const
    {
        const unsigned int id = SL_FindString(name.c_str(), SCRIPTINSTANCE_SERVER);
        for (int b = 0; id && b < soldier_->numBones; ++b)
            if (soldier_->boneNames[b] == id)
                return b;
        ADD_FAILURE() << "the soldier has no bone " << name;
        return 0;
    }
    // The axes of a bone's base pose, each a row; turned a half turn about z for a mirrored capsule.
    void Axes(int bone, bool mirror, float (*axis)[3]) const
    {
        const DObjAnimMat& base = soldier_->baseMat[bone];
        Q_QuatToAxisScaled(base.quat, base.transWeight, axis);
        if (mirror)
            for (int a = 0; a < 2; ++a)
                for (int k = 0; k < 3; ++k)
                    axis[a][k] = -axis[a][k];
    }
    const XModel* soldier_ = nullptr;
};

TEST_F(YardSoldierSkeletonTest, UnanimatedSkeletonIsTheStoredBasePose)
{
    XModel* model = const_cast<XModel*>(soldier_);
    DObjModel_s list = {model, 0, false};
    const DObj_s* obj = Com_ClientDObjCreate(&list, 1, nullptr, 5, 0);
    ASSERT_NE(obj, nullptr);
    std::vector<DObjAnimMat> mat(soldier_->numBones);
    int partBits[4] = {-1, -1, -1, -1};
    DObjCalcBaseSkel(obj, mat.data(), partBits);
    // Every bone below the root is placed (a parent or a turn of its own), so its pose computed from the
    // stored local rotation and offset is the stored base pose bit for bit: traces and skinning, which
    // compare the two, see no difference in a soldier standing unanimated.
    for (int b = 1; b < soldier_->numBones; ++b)
        EXPECT_EQ(std::memcmp(&mat[b], &soldier_->baseMat[b], sizeof(DObjAnimMat)), 0) << b;
}

TEST_F(YardSoldierSkeletonTest, TagsTheLivingSoldierUsesStayInPlace)
{
    const struct
    {
        const char* name;
        float origin[3];
    } tags[] = {
        {"tag_eye", {4, 0, 64}},       {"tag_flash", {28, -4, 50}},
        {"tag_inhand", {10, -12, 40}}, {"tag_weapon_right", {10, -6, 44}},
        {"j_spine4", {0, 0, 50}},      {"j_head", {0, 0, 64}},
        {"j_helmet", {0, 0, 70}},
    };
    for (const auto& tag : tags)
    {
        const int bone = Bone(tag.name);
        const DObjAnimMat& base = soldier_->baseMat[bone];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(base.trans[k], tag.origin[k], 1e-3f) << tag.name;
        // Tags other than the spine's and head's, which the ragdoll turns, keep the model's axes.
        if (std::strncmp(tag.name, "tag_", 4) && std::strcmp(tag.name, "j_helmet"))
            continue;
        float axis[3][3];
        Axes(bone, false, axis);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(axis[a][a], 1.0f, 1e-3f) << tag.name << " axis " << a;
    }
}

TEST_F(YardSoldierSkeletonTest, CapsulesLieAlongTheirLimbs)
{
    const CfgDef def = ReadDefinitionOne();
    ASSERT_GE(def.bones.size(), 3u);
    for (const std::string& name : def.followers)
        Bone(name);
    for (size_t i = 0; i < def.bones.size(); ++i)
    {
        const CfgBone& cfg = def.bones[i];
        const int start = Bone(cfg.start), end = Bone(cfg.end);
        float limb[3];
        for (int k = 0; k < 3; ++k)
            limb[k] = soldier_->baseMat[end].trans[k] - soldier_->baseMat[start].trans[k];
        const float length = std::sqrt(Dot(limb, limb));
        ASSERT_GT(length, 1.0f) << cfg.start;
        for (float& c : limb)
            c /= length;
        float axis[3][3];
        Axes(start, cfg.mirror, axis);
        // The first capsule's centre is put along local z, every other one along local x.
        EXPECT_GT(Dot(axis[i == 0 ? 2 : 0], limb), 0.9999f) << cfg.start << " to " << cfg.end;
    }
    // Elbows and knees bend about local y, both sides alike: left, so that the limits' signs bend the
    // forearms forward and the shins back.
    ASSERT_FALSE(def.hingeBones.empty());
    const float left[3] = {0, 1, 0};
    for (int hinge : def.hingeBones)
    {
        ASSERT_LT(static_cast<size_t>(hinge), def.bones.size());
        float axis[3][3];
        Axes(Bone(def.bones[hinge].start), def.bones[hinge].mirror, axis);
        EXPECT_GT(Dot(axis[1], left), 0.9999f) << def.bones[hinge].start;
    }
}
} // namespace
