// The frame's model surface records: a rigid model's records and their number, hidden surfaces, the
// buffer's end, an animated object's rigid (placed) and skinned records across two models, and the bone
// arithmetic behind a placement.
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "core/com_print.h"
#include "core/dvar_fixture.h"
#include "render/r_backend_data.h"
#include "render/r_model_pose.h"
#include "render/r_model_skin.h"
#include "render/r_scene.h"
#include "render/r_warning.h"
#include "render/r_xsurface.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace
{
// Expected buffer positions are sums of these sizes: the records lie back to back without padding,
// so a record's start is the start of the first plus the sizes of those before it.
constexpr int RIGID = static_cast<int>(sizeof(GfxModelRigidSurface));
constexpr int SKINNED = static_cast<int>(sizeof(GfxModelSkinnedSurface));

// Fills a four-word mask in which bone 0 is the top bit of word 0: bone 33 sets 0x40000000 in word
// 1. The target must have room for four ints and the bones must be below 128. Earlier bits are
// cleared first, so a call replaces the mask and does not add to it.
void Bits(int* bits, std::initializer_list<int> bones)
{
    std::memset(bits, 0, 4 * sizeof(int));
    for (int b : bones)
        bits[b >> 5] = static_cast<int>(static_cast<uint32_t>(bits[b >> 5]) | (0x80000000u >> (b & 31)));
}

// The first word tells what a record is: MODEL_SURF_RIGID, MODEL_SURF_HIDDEN, or for a skinned
// surface its offset in the object's skinned vertices. It is copied out, since the buffer is plain
// bytes and the kind must be known before a cast to a record type.
int32_t FirstWord(const unsigned char* at)
{
    int32_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

// Builds models from surfaces the tests own. A model keeps plain pointers to its surfaces and base
// pose, so the fixture holds the poses and models for the whole test, while each test must keep
// its surface vector alive and at its final size once Model has taken it.
class RModelSkinTest : public DvarTestOn<>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<>::SetUp();
        // The lambda captures nothing, so the list it writes to has to be static; it is emptied
        // for each test because it outlives the fixture.
        r_warningHook = [](GfxWarningType type) { s_warnings.push_back(type); };
        s_warnings.clear();
    }
    void TearDown() override
    {
        // The hook is global, and left in place it would go on collecting warnings raised outside
        // this fixture.
        r_warningHook = nullptr;
        DvarTestOn<>::TearDown();
    }

    // A model of one level of detail (used at any distance) holding the surfaces, with an identity base pose.
    XModel& Model(const char* name, int bones, std::vector<XSurface>& surfs)
    {
        // When the outer vector grows, the inner vectors are moved and keep their storage, so the
        // baseMat pointers of earlier models stay valid.
        auto& base = bases_.emplace_back(static_cast<size_t>(bones), DObjAnimMat{{0, 0, 0, 1}, {0, 0, 0}, 2.0f});
        // A deque does not move its elements when one is added at the end, so the reference
        // returned for a first model survives the making of a second.
        XModel& m = models_.emplace_back();
        m = {};
        m.name = name;
        m.numBones = static_cast<uint8_t>(bones);
        m.numLods = 1;
        m.lodInfo[0].dist = 1e9f;
        m.lodInfo[0].numsurfs = static_cast<uint16_t>(surfs.size());
        m.surfs = surfs.data();
        m.baseMat = base.data();
        return m;
    }

    // A surface on a single bone, not marked deformed. It keeps the pointer to the caller's list,
    // which must outlive it; surfaces may share a list only if they are on the same bone, as the
    // bone is written into it.
    static XSurface Rigid(int bone, XRigidVertList* list)
    {
        XSurface s = {};
        s.vertCount = 12;
        s.vertListCount = 1;
        // The bone is stored times 64, so bone 3 becomes 192. The 16-bit field holds this up to
        // bone 1023; bone 1024 would wrap to 0.
        list->boneOffset = static_cast<uint16_t>(64 * bone);
        s.vertList = list;
        Bits(s.partBits, {bone});
        return s;
    }

    // The vertex count matters here: each skinned record starts where the counts of the object's
    // earlier skinned surfaces end.
    static XSurface Skinned(std::initializer_list<int> bones, int verts)
    {
        XSurface s = {};
        s.deformed = true;
        s.vertCount = static_cast<uint16_t>(verts);
        s.vertListCount = 2;
        Bits(s.partBits, bones);
        return s;
    }

    static inline std::vector<GfxWarningType> s_warnings;
    TestScene testScene_{true};
    std::vector<std::vector<DObjAnimMat>> bases_;
    std::deque<XModel> models_;
};

TEST_F(RModelSkinTest, ARigidModelsRecordsAreNamedByTheirStartAndAHiddenSurfaceIsAMarker)
{
    XRigidVertList lists[3] = {};
    std::vector<XSurface> surfs = {Rigid(0, &lists[0]), Rigid(1, &lists[1]), Rigid(2, &lists[2])};
    XModel& model = Model("crate", 3, surfs);
    DObj_s obj = {};
    // Only the second surface uses bone 1, so it alone is hidden.
    Bits(reinterpret_cast<int*>(obj.hidePartBits), {1});
    GfxPlacement placement = {{0.0f, 0.0f, 0.6f, 0.8f}, {10.0f, 20.0f, 30.0f}};

    // A start other than 0 shows that the id comes from the position: it is the byte offset
    // divided by 4, here 10.
    frontEndDataOut->surfPos = 40;
    XModelDrawInfo info = {};
    ASSERT_TRUE(R_SkinXModel(&info, &model, &obj, &placement, 2.0f, 7));
    EXPECT_EQ(info.surfId, 40 / 4);
    EXPECT_EQ(info.lod, 0);
    // The hidden surface takes only its marker's bytes, so the third surface's record starts
    // sooner than a full record would allow.
    EXPECT_EQ(frontEndDataOut->surfPos, 40 + RIGID + MODEL_SURF_HIDDEN_BYTES + RIGID);
    const unsigned char* at = frontEndDataOut->surfsBuffer + 40;
    EXPECT_EQ(FirstWord(at), MODEL_SURF_RIGID);
    EXPECT_EQ(FirstWord(at + RIGID), MODEL_SURF_HIDDEN);
    EXPECT_EQ(FirstWord(at + RIGID + MODEL_SURF_HIDDEN_BYTES), MODEL_SURF_RIGID);
    const auto* first = reinterpret_cast<const GfxModelRigidSurface*>(at);
    EXPECT_EQ(first->surf.xsurf, &surfs[0]);
    EXPECT_EQ(first->surf.info.gfxEntIndex, 7);
    EXPECT_EQ(first->surf.info.lightingHandle, 0);
    EXPECT_EQ(std::memcmp(&first->placement.base, &placement, sizeof(placement)), 0);
    EXPECT_EQ(first->placement.scale, 2.0f);
    const auto* third = reinterpret_cast<const GfxModelRigidSurface*>(at + RIGID + MODEL_SURF_HIDDEN_BYTES);
    EXPECT_EQ(third->surf.xsurf, &surfs[2]);

    // Without an object nothing is hidden.
    ASSERT_TRUE(R_SkinXModel(&info, &model, nullptr, &placement, 1.0f, 0));
    // The second call appends behind the first one's records, now with three full ones.
    EXPECT_EQ(frontEndDataOut->surfPos, 40 + 2 * RIGID + MODEL_SURF_HIDDEN_BYTES + 3 * RIGID);
}

TEST_F(RModelSkinTest, AModelThatDoesNotFitLeavesThePositionPastTheEndSoLaterModelsOfTheFrameFailToo)
{
    XRigidVertList lists[3] = {};
    std::vector<XSurface> two = {Rigid(0, &lists[0]), Rigid(0, &lists[1])};
    std::vector<XSurface> one = {Rigid(0, &lists[2])};
    XModel& big = Model("two", 1, two);
    XModel& small = Model("one", 1, one);
    GfxPlacement placement = {{0, 0, 0, 1}, {0, 0, 0}};
    // Room for one rigid record and 16 bytes: the model of two surfaces does not fit, while the
    // model of one would if it came first. It fails only because the first failure has already
    // moved the position on.
    frontEndDataOut->surfPos = GFX_SURFS_BUFFER_BYTES - (RIGID + 16);
    XModelDrawInfo info = {};
    EXPECT_FALSE(R_SkinXModel(&info, &big, nullptr, &placement, 1.0f, 0));
    EXPECT_FALSE(R_SkinXModel(&info, &small, nullptr, &placement, 1.0f, 0));
    // Each refused model gives its own warning; they are not merged within the frame.
    EXPECT_EQ(s_warnings, (std::vector<GfxWarningType>{R_WARN_MODEL_SURF_BUFFER_FULL, R_WARN_MODEL_SURF_BUFFER_FULL}));
}

TEST_F(RModelSkinTest, AModelOfAnInvalidRampTypeOrPastItsLastLevelIsNotDrawn)
{
    XRigidVertList list = {};
    std::vector<XSurface> surfs = {Rigid(0, &list)};
    XModel& model = Model("barrel", 1, surfs);
    GfxPlacement placement = {{0, 0, 0, 1}, {0, 0, 0}};
    XModelDrawInfo info = {};
    model.lodRampType = XMODEL_LOD_RAMP_COUNT;
    EXPECT_FALSE(R_SkinXModel(&info, &model, nullptr, &placement, 1.0f, 0));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_ANIM), "Model barrel has invalid lod ramp type.\n");
    // The ramp type is made valid again so that the second refusal can come from the distance
    // alone.
    model.lodRampType = 0;
    model.lodInfo[0].dist = 0.0f;
    EXPECT_FALSE(R_SkinXModel(&info, &model, nullptr, &placement, 1.0f, 0));
    // Both refusals come before any buffer space is taken.
    EXPECT_EQ(frontEndDataOut->surfPos, 0);
}

// A body of 20 bones and a head of 5: the head's surfaces use the object's bones 20 to 24. A surface on one
// bone is placed by that bone's move from the base pose; the others are skinned, their first words counting
// the object's skinned vertices.
TEST_F(RModelSkinTest, AnObjectsRecordsPlaceItsRigidSurfacesAndCountItsSkinnedVerticesAcrossItsModels)
{
    XRigidVertList list = {};
    std::vector<XSurface> body = {Rigid(3, &list), Skinned({0, 1, 2}, 100)};
    // Surfaces name bones in their own model's numbering; the head's bones 1 and 2 are the
    // object's 21 and 22.
    std::vector<XSurface> head = {Skinned({0}, 30), Skinned({1, 2}, 50)};
    XModel& bodyModel = Model("body", 20, body);
    XModel& headModel = Model("head", 5, head);
    // The body was made first, so its base pose is bases_[0]. Moving bone 3 away from the origin
    // makes the placement depend on undoing the base pose.
    bases_[0][3].trans[2] = 10.0f;
    XModel* models[2] = {&bodyModel, &headModel};
    std::vector<DObjAnimMat> posed(25, DObjAnimMat{{0, 0, 0, 1}, {0, 0, 0}, 2.0f});
    // Bone 3 turned a quarter about z and moved.
    const float half = std::sqrt(0.5f);
    posed[3] = {{0.0f, 0.0f, half, half}, {1.0f, 2.0f, 13.0f}, 2.0f};
    DObj_s obj = {};
    obj.numModels = 2;
    obj.numBones = 25;
    obj.models = models;
    obj.skel.mat = posed.data();
    // The hide mask uses the object's numbering, so bit 20 hides the head's first surface and
    // leaves its second, which does not use that bone.
    Bits(reinterpret_cast<int*>(obj.hidePartBits), {20}); // the head's bone 0
    scene->def.viewOffset[2] = 5.0f;

    GfxSceneEntity ent = {};
    ent.obj = &obj;
    ent.gfxEntIndex = 9;
    ent.cull.state = CULL_STATE_BOUNDED;
    frontEndDataOut->surfPos = 16;
    EXPECT_EQ(R_SkinSceneDObj(&ent, &ent, &obj, posed.data(), 0), &ent);
    // The state ends as CULL_STATE_DONE plus the number of surfaces, and the hidden one counts:
    // two of the body and two of the head.
    EXPECT_EQ(ent.cull.state, CULL_STATE_DONE + 4u);
    const unsigned char* at = frontEndDataOut->surfsBuffer + 16;
    EXPECT_EQ(ent.cull.skinnedSurfs, at);
    EXPECT_EQ(frontEndDataOut->surfPos, 16 + RIGID + SKINNED + MODEL_SURF_HIDDEN_BYTES + SKINNED);

    const auto* rigid = reinterpret_cast<const GfxModelRigidSurface*>(at);
    EXPECT_EQ(rigid->surf.skinnedCachedOffset, MODEL_SURF_RIGID);
    EXPECT_EQ(rigid->surf.xsurf, &body[0]);
    EXPECT_EQ(rigid->surf.info.boneIndex, 0);
    EXPECT_EQ(rigid->surf.info.boneCount, 20);
    EXPECT_EQ(rigid->surf.info.gfxEntIndex, 9);
    EXPECT_EQ(rigid->placement.scale, 1.0f);
    // The base pose's bone at (0, 0, 10) undone, then the pose: (0, 0, -10) turned and moved to (1, 2, 3),
    // raised by the view offset.
    const float origin[3] = {1.0f, 2.0f, 8.0f};
    const float quat[4] = {0.0f, 0.0f, half, half};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(rigid->placement.base.origin[i], origin[i], 1e-5f) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(rigid->placement.base.quat[i], quat[i], 1e-6f) << i;

    const auto* bodySkinned = reinterpret_cast<const GfxModelSkinnedSurface*>(at + RIGID);
    EXPECT_EQ(bodySkinned->skinnedCachedOffset, 0);
    EXPECT_EQ(bodySkinned->xsurf, &body[1]);
    EXPECT_EQ(FirstWord(at + RIGID + SKINNED), MODEL_SURF_HIDDEN);
    const auto* headSkinned =
        reinterpret_cast<const GfxModelSkinnedSurface*>(at + RIGID + SKINNED + MODEL_SURF_HIDDEN_BYTES);
    // The body's 100 vertices come before it; the 30 of the hidden head surface are not counted.
    EXPECT_EQ(headSkinned->skinnedCachedOffset, 100);
    EXPECT_EQ(headSkinned->info.boneIndex, 20);
    EXPECT_EQ(headSkinned->info.boneCount, 5);
    // Without vertex pools the skinned surfaces are left unskinned.
    EXPECT_EQ(headSkinned->skinnedVert, nullptr);

    // Done once: a second request finds the object skinned. The next object counts from 0 again.
    EXPECT_EQ(R_SkinSceneDObj(&ent, &ent, &obj, posed.data(), 1), &ent);
    EXPECT_EQ(ent.cull.state, CULL_STATE_DONE + 4u);
    GfxSceneEntity next = {};
    next.obj = &obj;
    next.cull.state = CULL_STATE_BOUNDED;
    next.cull.lods[0] = -1; // the body beyond its last level: only the head is drawn
    const int before = frontEndDataOut->surfPos;
    R_SkinSceneDObj(&next, &next, &obj, posed.data(), 0);
    // The body adds neither records nor markers to the count, so the head's hidden and skinned
    // surfaces make 2.
    EXPECT_EQ(next.cull.state, CULL_STATE_DONE + 2u);
    EXPECT_EQ(FirstWord(frontEndDataOut->surfsBuffer + before), MODEL_SURF_HIDDEN);
    // The body's 100 vertices are not counted either, as it is not drawn.
    EXPECT_EQ(FirstWord(frontEndDataOut->surfsBuffer + before + MODEL_SURF_HIDDEN_BYTES), 0);
}

TEST_F(RModelSkinTest, AnObjectOfRigidSurfacesOnlyEndsDoneWithItsSurfaceCount)
{
    XRigidVertList lists[2] = {};
    std::vector<XSurface> surfs = {Rigid(0, &lists[0]), Rigid(1, &lists[1])};
    XModel& model = Model("door", 2, surfs);
    XModel* models[1] = {&model};
    std::vector<DObjAnimMat> posed(2, DObjAnimMat{{0, 0, 0, 1}, {0, 0, 0}, 2.0f});
    DObj_s obj = {};
    obj.numModels = 1;
    obj.numBones = 2;
    obj.models = models;
    obj.skel.mat = posed.data();
    GfxSceneEntity ent = {};
    ent.obj = &obj;
    ent.cull.state = CULL_STATE_BOUNDED;
    R_SkinSceneDObj(&ent, &ent, &obj, posed.data(), 0);
    EXPECT_EQ(ent.cull.state, CULL_STATE_DONE + 2u);
    EXPECT_EQ(frontEndDataOut->surfPos, 2 * RIGID);

    // An object found in another state is not claimed.
    GfxSceneEntity fresh = {};
    // The state is left at CULL_STATE_NEW, and only a bounded object is claimed, so the call
    // changes neither the state nor the buffer.
    fresh.obj = &obj;
    R_SkinSceneDObj(&fresh, &fresh, &obj, posed.data(), 0);
    EXPECT_EQ(fresh.cull.state, uint32_t(CULL_STATE_NEW));
    EXPECT_EQ(frontEndDataOut->surfPos, 2 * RIGID);
}

// The scratch area holds 128 rigid records; a mix fits while the records' own sizes do, the skinned ones
// last here, where room is short.
TEST_F(RModelSkinTest, AnObjectIsDrawnWhileItsRecordsFitTheScratchAreaWhateverTheirMix)
{
    const struct
    {
        int rigid, skinned;
        bool drawn;
    } cases[] = {
        {128, 0, true},
        {126, 3, true},
        {127, 2, false},
        {128, 1, false},
    };
    for (const auto& c : cases)
    {
        // Checks the table against the real record sizes. With room for exactly 128 rigid records,
        // 126 + 3 fits only if three skinned records are no larger than two rigid ones, and 127 +
        // 2 fails only if two skinned are larger than one rigid.
        ASSERT_EQ(c.rigid * RIGID + c.skinned * SKINNED <= MODEL_SURF_SCRATCH_BYTES, c.drawn);
        XRigidVertList list = {};
        std::vector<XSurface> surfs(static_cast<size_t>(c.rigid), Rigid(0, &list));
        for (int i = 0; i < c.skinned; ++i)
            surfs.push_back(Skinned({0}, 10));
        // The model is made after the last push_back, since growing the vector would leave its
        // surface pointer dangling.
        XModel& model = Model("crowd", 1, surfs);
        XModel* models[1] = {&model};
        std::vector<DObjAnimMat> posed(1, DObjAnimMat{{0, 0, 0, 1}, {0, 0, 0}, 2.0f});
        DObj_s obj = {};
        obj.numModels = 1;
        obj.numBones = 1;
        obj.models = models;
        obj.skel.mat = posed.data();
        GfxSceneEntity ent = {};
        ent.obj = &obj;
        ent.cull.state = CULL_STATE_BOUNDED;
        frontEndDataOut->surfPos = 0;
        R_SkinSceneDObj(&ent, &ent, &obj, posed.data(), 0);
        const unsigned int count = static_cast<unsigned int>(c.rigid + c.skinned);
        // An object that does not fit still ends done, with a count of 0, and takes nothing from
        // the frame's buffer.
        EXPECT_EQ(ent.cull.state, CULL_STATE_DONE + (c.drawn ? count : 0u)) << c.rigid << " + " << c.skinned;
        EXPECT_EQ(frontEndDataOut->surfPos, c.drawn ? c.rigid * RIGID + c.skinned * SKINNED : 0)
            << c.rigid << " + " << c.skinned;
    }
}

// The order shows in the result: (1, 0, 0) turned and moved by a is (1, 1, 0), and b makes it (6,
// 1, 0). With b first it would be (6, 0, 0), then (1, 6, 0).
TEST(RSkelMatTest, MatricesComposeAsTheFirstThenTheSecond)
{
    // a: a quarter turn about z; b: a move by (5, 0, 0).
    DObjSkelMat a = {}, b = {}, out;
    // Each axis row is where that axis goes: x turns to +y and y to -x.
    a.axis[0][1] = 1.0f;
    a.axis[1][0] = -1.0f;
    a.axis[2][2] = 1.0f;
    a.origin[0] = 1.0f;
    b.axis[0][0] = b.axis[1][1] = b.axis[2][2] = 1.0f;
    b.origin[0] = 5.0f;
    R_MultiplySkelMat(&a, &b, &out);
    const float point[3] = {1.0f, 0.0f, 0.0f};
    float viaOut[3], viaBoth[3], mid[3];
    R_TransformSkelMat(point, &out, viaOut);
    R_TransformSkelMat(point, &a, mid);
    R_TransformSkelMat(mid, &b, viaBoth);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(viaOut[i], viaBoth[i]) << i;
    EXPECT_FLOAT_EQ(viaOut[0], 6.0f);
    EXPECT_FLOAT_EQ(viaOut[1], 1.0f);
}
} // namespace
