// Script cameras: their records taken and freed with their entities, the look-at and attach modes the
// camera builtins set, the player flags of turning a camera on and off, and the view the client game
// computes from a record.
#include "g_script_fixture.h"

#include "cgame/cg_local.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game_script/gscr_camera.h"
#include "game_script/gscr_spawn.h"
#include "game_script/scr_const.h"
#include "support/cg_arrays.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Drives script cameras from both ends: the game side, where an entity takes a record in s_cameras
// and the setters write its mode and target, and the client side, where G_ScrCamCalcView turns
// that record and the entity poses into refdef. The records and cgArray are globals, so the
// fixture clears the records around each test and puts its own cg_s behind cgArray. A camera has
// to be turned on with G_ScrCamOn before the calculation changes the view.
class GScrCameraTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        GScr_LoadConsts();
        for (scr_camera_s& cam : s_cameras)
            cam = {};
        savedCg_ = cgArray;
        cg_ = std::make_unique<cg_s>();
        cgArray = cg_.get();
        savedLocalClients_ = cl_maxLocalClients;
        cl_maxLocalClients = 1;
        g_entities[0].client = &client_;
    }

    void TearDown() override
    {
        // cg_ is destroyed with the fixture after this method, so the saved pointer has to be back
        // by then or cgArray would point at freed memory.
        cgArray = savedCg_;
        cl_maxLocalClients = savedLocalClients_;
        for (scr_camera_s& cam : s_cameras)
            cam = {};
        GameScriptTest::TearDown();
    }

    static gentity_s* Camera()
    {
        gentity_s* ent = Spawn("script_camera");
        SP_script_camera(ent);
        return ent;
    }

    // The expected axes come from the direction by way of its angles, so it needs no unit length:
    // (-1, -1, 0) becomes yaw 225 and pitch 0. Comparing the three rows also catches a view with
    // the right forward vector but a stray roll.
    static void ExpectAxisAlong(const float (*axis)[3], float x, float y, float z)
    {
        const float dir[3] = {x, y, z};
        float angles[3];
        vectoangles(dir, angles);
        float expected[3][3];
        AnglesToAxis(angles, expected);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(axis[r][c], expected[r][c], 1e-5f) << r << " " << c;
    }

    CgArrays arrays_;
    std::unique_ptr<cg_s> cg_;
    cg_s* savedCg_ = nullptr;
    int savedLocalClients_ = 0;
};

TEST_F(GScrCameraTest, SixteenCamerasTakeTheRecordsAndFreeingOneMakesRoom)
{
    gentity_s* cameras[MAX_SCRIPT_CAMERAS];
    for (gentity_s*& cam : cameras)
    {
        cam = Camera();
        EXPECT_EQ(GetCamera(cam)->entNum, cam->s.number);
        EXPECT_EQ(GetCamera(cam)->modeLookAt, 0);
        EXPECT_NE(cam->flags & FL_LINKTO_ALLOWED, 0);
    }
    // The seventeenth entity spawns normally and fails when it asks for a record, so it can be
    // used again once there is room.
    gentity_s* extra = Spawn("script_camera");
    CaughtComError e = CatchComError([&] { SP_script_camera(extra); });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.message, "\x15Hit max script_camera count [16]\n");
    // Freeing a camera's entity frees its record for the next camera.
    scr_camera_s* record = GetCamera(cameras[5]);
    // The record pointer is taken first, because the lookup goes by entity number and freeing sets
    // that to ENTITYNUM_NONE.
    G_FreeEntity(cameras[5]);
    EXPECT_EQ(record->entNum, ENTITYNUM_NONE);
    SP_script_camera(extra);
    EXPECT_EQ(GetCamera(extra), record);
    // An entity of another class has no record.
    gentity_s* model = Spawn("script_model");
    e = CatchComError([&] { GetCamera(model); });
    EXPECT_EQ(e.message, "\x15Unable to find camera associated with entity number: " +
                             std::to_string(model->s.number) + "\n");
    G_FreeEntity(model);
}

TEST_F(GScrCameraTest, TheSettersChooseTheModeAndItsTarget)
{
    gentity_s* camera = Camera();
    gentity_s* target = Spawn("script_model");
    scr_camera_s* cam = GetCamera(camera);
    float point[3] = {1, 2, 3};
    // Each look-at setter replaces modeLookAt, so the last call wins: 1 is an entity, 2 a bone
    // tag, 3 a point, 4 a curve and 5 a direction.
    G_ScrCamSetLookAt(camera, point);
    EXPECT_EQ(cam->modeLookAt, 3);
    EXPECT_EQ(cam->lookAtVec[2], 3.0f);
    float dir[3] = {0, 1, 0};
    G_ScrCamSetLookAtDir(camera, dir);
    EXPECT_EQ(cam->modeLookAt, 5);
    EXPECT_EQ(cam->lookAtVec[1], 1.0f);
    G_ScrCamSetLookAtCurve(camera, 7);
    EXPECT_EQ(cam->modeLookAt, 4);
    EXPECT_EQ(cam->lookAtCurve, 7);
    G_ScrCamSetLookAtEntity(camera, target);
    EXPECT_EQ(cam->modeLookAt, 1);
    EXPECT_EQ(cam->lookAtEnt, target->s.number);
    G_ScrCamSetLookAtBoneTag(camera, target, scr_const.tag_player);
    EXPECT_EQ(cam->modeLookAt, 2);
    EXPECT_EQ(cam->lookAtTag, scr_const.tag_player);
    // Attaching is a separate mode, which the look-at calls above leave at 0.
    EXPECT_EQ(cam->modeAttach, 0);
    G_ScrCamUseCurve(camera, 3);
    EXPECT_EQ(cam->modeAttach, 1);
    EXPECT_EQ(cam->attachCurve, 3);
}

TEST_F(GScrCameraTest, TurningACameraOnHidesTheHudAndHoldsThePlayer)
{
    gentity_s* camera = Camera();
    gentity_s* player = &g_entities[0];
    struct Case
    {
        int hideHud, noDamage, noControl;
    };
    // The third case sets two of the three switches, so an argument read from the wrong place
    // shows up; its trace number is 101.
    for (const Case& c : {Case{1, 1, 1}, Case{0, 0, 0}, Case{1, 0, 1}})
    {
        SCOPED_TRACE(c.hideHud * 100 + c.noDamage * 10 + c.noControl);
        G_ScrCamOn(player, camera, c.hideHud, 0, c.noDamage, c.noControl);
        EXPECT_EQ(Dvar_GetBool("cg_drawHUD"), !c.hideHud);
        EXPECT_EQ(client_.ps.otherFlags & 1, c.noDamage);
        EXPECT_EQ(client_.bFrozen, c.noControl);
        EXPECT_TRUE(G_ScrCamActive(0));
        G_ScrCamOff(player);
        // Turning off brings back the HUD, damage and control whichever of them the camera had
        // changed.
        EXPECT_TRUE(Dvar_GetBool("cg_drawHUD"));
        EXPECT_EQ(client_.ps.otherFlags & 1, 0);
        EXPECT_EQ(client_.bFrozen, 0);
        EXPECT_FALSE(G_ScrCamActive(0));
    }
    // SetUp allows one local client, so 1 and -1 are both out of range and count as inactive.
    EXPECT_FALSE(G_ScrCamActive(1));
    EXPECT_FALSE(G_ScrCamActive(-1));
}

TEST_F(GScrCameraTest, TheViewFollowsTheRecordsModes)
{
    gentity_s* camera = Camera();
    gentity_s* target = Spawn("script_model");
    scr_camera_s* cam = GetCamera(camera);
    cpose_t& camPose = cg_entitiesArray[0][camera->s.number].pose;
    cpose_t& targetPose = cg_entitiesArray[0][target->s.number].pose;
    camPose = {};
    camPose.origin[0] = 10;
    camPose.angles[1] = 90;
    targetPose = {};
    targetPose.origin[0] = 10;
    targetPose.origin[1] = 50;
    G_ScrCamOn(&g_entities[0], camera, 0, 0, 0, 0);
    cam->mode3rdPerson = true;
    float(*axis)[3] = cg_->refdef.viewaxis;

    // No look-at mode is set yet, so the view takes the camera's own yaw of 90, which faces +y.
    G_ScrCamCalcView(0);
    EXPECT_TRUE(cg_->renderingThirdPerson);
    EXPECT_EQ(cg_->refdef.vieworg[0], 10.0f);
    ExpectAxisAlong(axis, 0, 1, 0);

    G_ScrCamSetLookAtEntity(camera, target);
    targetPose.origin[0] = 60;
    targetPose.origin[1] = 0;
    G_ScrCamCalcView(0);
    ExpectAxisAlong(axis, 1, 0, 0);
    EXPECT_EQ(cam->cacheLookAt[0], 60.0f);

    // A target without an animated model keeps the point last looked at.
    G_ScrCamSetLookAtBoneTag(camera, target, scr_const.tag_player);
    // Looking at the target's new place would turn the view to -x; staying on +x shows that the
    // cached (60, 0, 0) was used.
    targetPose.origin[0] = -100;
    G_ScrCamCalcView(0);
    ExpectAxisAlong(axis, 1, 0, 0);

    float point[3] = {10, 0, 100};
    G_ScrCamSetLookAt(camera, point);
    G_ScrCamCalcView(0);
    ExpectAxisAlong(axis, 0, 0, 1);

    // Used as a direction as it stands; taken as a point it would give (-11, -1, 0) from the
    // camera at (10, 0, 0).
    float dir[3] = {-1, -1, 0};
    G_ScrCamSetLookAtDir(camera, dir);
    G_ScrCamCalcView(0);
    ExpectAxisAlong(axis, -1, -1, 0);

    // Curves that are not running keep the cached point and position.
    cam->cacheLookAt[0] = 10;
    // The cached (10, -20, 0) less the camera's (10, 0, 0) is (0, -20, 0), hence the view along
    // -y.
    cam->cacheLookAt[1] = -20;
    cam->cacheLookAt[2] = 0;
    G_ScrCamSetLookAtCurve(camera, 5);
    cam->cachePosition[0] = 10;
    G_ScrCamUseCurve(camera, 6);
    G_ScrCamCalcView(0);
    EXPECT_EQ(cg_->refdef.vieworg[0], 10.0f);
    EXPECT_EQ(cg_->refdef.vieworg[1], 0.0f);
    ExpectAxisAlong(axis, 0, -1, 0);
    G_ScrCamOff(&g_entities[0]);
    // With the camera off the calculation leaves refdef alone, so the move to 999 must not show.
    camPose.origin[0] = 999;
    G_ScrCamCalcView(0);
    EXPECT_EQ(cg_->refdef.vieworg[0], 10.0f);
    camPose = {};
    targetPose = {};
}
} // namespace
