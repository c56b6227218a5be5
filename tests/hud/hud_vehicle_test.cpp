// The vehicle HUD: the tank's body and barrel with the health tint, the light-gun menu's edges, the script
// targets read from their config strings, projected and clamped to the screen edges, the lock-on lines and
// queries, and the vehicle weapon reticles.
#include "hud_ownerdraw_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "bgame/bg_public.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_servercmd_services.h"
#include "client/cl_main.h"
#include "client/cl_ui.h"
#include "core/com_dobj.h"
#include "game_script/scr_const.h"
#include "hud/cg_draw_tools.h"
#include "hud/cg_vehicle_hud.h"
#include "hud/hud_cgame.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "support/cl_gamestate.h"
#include "support/dobj_systems.h"
#include "support/static_pools.h"
#include "support/xmodel_store.h"
#include "vehicle/veh_info.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>

namespace
{
constexpr int VEHICLE = 7;
constexpr int TARGET_ENT = 9;
constexpr int TANK_INFO = 3;
constexpr int CS_TARGET0 = 299;
constexpr int CS_MATERIAL0 = 2704;
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The numbers of a draw-log line up to its colour: the rectangle and texture coordinates of a picture, the
// corners of a quad.
std::vector<float> Numbers(const std::string& line)
{
    std::istringstream in(line.substr(0, line.find(" rgba(")));
    std::string word;
    in >> word; // the kind
    std::vector<float> out;
    for (float v; in >> v;)
        out.push_back(v);
    return out;
}

void ExpectSameShape(const std::string& got, const std::string& want)
{
    EXPECT_EQ(got.substr(0, got.find(' ')), want.substr(0, want.find(' '))) << got;
    EXPECT_EQ(got.substr(got.find(" rgba(")), want.substr(want.find(" rgba("))) << got;
    const std::vector<float> a = Numbers(got);
    const std::vector<float> b = Numbers(want);
    ASSERT_EQ(a.size(), b.size()) << got;
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 2e-3f) << got << "\n  want " << want;
}

// A tank (vehicle definition 3) at entity 7 that the player rides, with "tag_body" and "tag_turret" on its
// skeleton; a camera at the origin looking along x with 90 degrees of horizontal view.
class VehicleHudTest : public HudOwnerDrawTest
{
  protected:
    void SetUp() override
    {
        HudOwnerDrawTest::SetUp();
        savedConst_ = StartDObjSystems();
        scr_const.tag_body = Name("tag_body");
        scr_const.tag_turret = Name("tag_turret");
        savedVehicles_ = cg_vehicleInfos;
        cg_vehicleInfos = vehicles_.get();
        vehicles_[TANK_INFO].type = 1;

        RideTank();
        centity_s& v = Vehicle();
        v.nextValid = 1;
        v.nextState.number = VEHICLE;
        v.nextState.time2 = 15;
        v.pose.eType = ET_VEHICLE;
        CG_UpdateTags(&v); // no controlled bones until a test names one
        MakeVehicle();

        cg().refdef.tanHalfFovX = 1.0f;
        cg().refdef.tanHalfFovY = 0.75f;
        cg().frametime = 50;
        cgMedia.whiteMaterial = Material_RegisterHandle("white", 3);
        cgMedia.vehCenterCircle = Material_RegisterHandle("veh_center", 7);
        cgMedia.vehMovingCircle = Material_RegisterHandle("veh_moving", 7);
        cgMedia.vehHudLine = Material_RegisterHandle("veh_line", 7);
        cgMedia.vehBouncingDiamondReticle = Material_RegisterHandle("veh_diamond", 7);
        item_ = Material_RegisterHandle("item_material", 7);
        for (targetInfo_t& t : cg().targets)
            t.entNum = 1023;
        Entity(TARGET_ENT).nextValid = 1;
        ASSERT_EQ(scrPlaceView[0].virtualViewableMin[0], 0.0f); // the edges below are the screen's
        ASSERT_EQ(scrPlaceView[0].subScreen[0], 0.0f);
    }
    void TearDown() override
    {
        Com_SafeClientDObjFree(VEHICLE, 0);
        cg_vehicleInfos = savedVehicles_;
        scr_const = savedConst_;
        cgMedia = {};
        DObjShutdown();
        HudOwnerDrawTest::TearDown();
    }
    void RideTank()
    {
        vehicles_[TANK_INFO].type = 1;
        ps().eFlags = EF_VEHICLE_ACTIVE;
        ps().viewlocked_entNum = VEHICLE;
        Vehicle().nextState.eType = ET_VEHICLE;
        Vehicle().nextState.un2.vehicleState.vehicleType = TANK_INFO;
    }
    static void Set(const char* name, const char* value) { Dvar_SetFromStringByName(name, value); }
    static uint16_t Name(const char* s)
    {
        return static_cast<uint16_t>(SL_GetString(s, 0, SCRIPTINSTANCE_SERVER));
    }
    // "tag_body" at the vehicle's origin and "tag_turret" on it, 20 above.
    void MakeVehicle()
    {
        list_ = {&store_.Build("tank", {scr_const.tag_body, scr_const.tag_turret}, {1}, {0, 0, 20},
                               {{{0, 0, 0}}, {{0, 0, 20}}}, 60.0f),
                 0, false};
        ASSERT_NE(Com_ClientDObjCreate(&list_, 1, nullptr, VEHICLE, 0), nullptr);
    }
    static centity_s& Entity(int n) { return cg_entitiesArray[0][n]; }
    static centity_s& Vehicle() { return Entity(VEHICLE); }
    // Paints one item through the dispatch at (x, y, w, h) with both alignments `align`; all its lines.
    std::vector<std::string> Paint(int id, int align, float x = 0.0f, float y = 0.0f, float w = 10.0f,
                                   float h = 10.0f, Material* material = nullptr)
    {
        float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        R_ClearDrawLog();
        CL_ResetSkeletonCache(0);
        CG_OwnerDraw(0, rectDef_s{0.0f, 0.0f, 640.0f, 480.0f, 1, 1}, x, y, w, h, align, align, 0.0f, 0.0f, id,
                     0, 0, 0.0f, font_, 0.3f, white, material ? material : item_, 0, 0);
        return TakeDrawLog();
    }
    // What a direct draw puts in the log, for comparing with a drawer's line.
    template <typename Fn> static std::string LineOf(Fn draw)
    {
        R_ClearDrawLog();
        draw();
        const std::vector<std::string> lines = TakeDrawLog();
        return lines.size() == 1 ? lines[0] : std::string("(") + std::to_string(lines.size()) + " lines)";
    }
    void SetConfigString(int index, const char* text)
    {
        TestCl_SetConfigString(client_->gameState, index, text);
    }
    // A script target on entity `ent` standing at `origin`.
    targetInfo_t& Mark(int slot, int ent, float x, float y, float z, int mat = -1, int offmat = -1,
                       int flags = 0)
    {
        Entity(ent).pose.origin[0] = x;
        Entity(ent).pose.origin[1] = y;
        Entity(ent).pose.origin[2] = z;
        targetInfo_t& t = cg().targets[slot];
        t = {ent, {0.0f, 0.0f, 0.0f}, mat, offmat, flags};
        return t;
    }
    // The virtual square of side `size` centred on (x, y) from the screen centre, in the log's pixels.
    static std::string CentredPic(float x, float y, float size, Material* material)
    {
        return LineOf(
            [&]
            {
                CL_DrawStretchPic(&scrPlaceView[0], x - 0.5f * size, y - 0.5f * size, size, size, 2, 2, 0, 0,
                                  1, 1, kWhite, material);
            });
    }
    static std::string CentredArrow(float x, float y, float size, float angle, Material* material)
    {
        return LineOf(
            [&]
            {
                CG_DrawRotatedPic(&scrPlaceView[0], x - 0.5f * size, y - 0.5f * size, size, size, 2, 2, angle,
                                  kWhite, material);
            });
    }

    std::unique_ptr<vehicle_info_t[]> vehicles_ = std::make_unique<vehicle_info_t[]>(CG_MAX_VEHICLE_INFOS);
    vehicle_info_t* savedVehicles_ = nullptr;
    scr_const_t savedConst_{};
    XModelStore store_;
    DObjModel_s list_{};
    Material* item_ = nullptr;
};
} // namespace

// ---- the tank ----------------------------------------------------------------------------------------

TEST_F(VehicleHudTest, TheTankTintRunsFromWhiteThroughYellowToRed)
{
    const struct
    {
        int fifteenths;
        float color[4];
    } cases[] = {
        {15, {1.0f, 1.0f, 1.0f, 1.0f}},
        {8, {0.99253f, 0.95240f, 0.31213f, 1.0f}}, // yellow with a fifteenth of white
        {7, {0.98333f, 0.89073f, 0.25360f, 1.0f}}, // yellow with a fifteenth of red
        {0, {0.862f, 0.075f, 0.122f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        Vehicle().nextState.time2 = 0x70 | c.fifteenths; // the bits above carry other state
        const float health = CG_VehGetHealthPercentageEntity(&Vehicle());
        EXPECT_FLOAT_EQ(health, static_cast<float>(c.fifteenths) / 15.0f);
        float color[4];
        CG_GetTankHealthColor(health, color);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(color[i], c.color[i], 1e-4f) << c.fifteenths << " " << i;
    }
}

TEST_F(VehicleHudTest, TheBodyTurnsByTheViewLessTheTanksYawBesideTheCompass)
{
    Dvar_RegisterFloat("compassSize", 1.0f, 0.1f, 10.0f, 0, "");
    Set("compassSize", "1.5");
    cgsArray[0].compassWidth = 100.0f; // the pictures move 35 right with the compass
    cg().refdefViewAngles[1] = 10.0f;
    Vehicle().pose.angles[1] = 350.0f;
    Vehicle().nextState.time2 = 0; // red
    Material* body = Material_RegisterHandle("tank_body", 7);
    const std::vector<std::string> lines = Paint(CG_TANK_BODY, 1, 100.0f, 200.0f, 40.0f, 60.0f, body);
    ASSERT_EQ(lines.size(), 1u);
    const float red[4] = {0.862f, 0.075f, 0.122f, 1.0f};
    ExpectSameShape(
        lines[0],
        LineOf([&] { CG_DrawRotatedPic(&scrPlaceView[0], 135, 200, 40, 60, 1, 1, 20.0f, red, body); }));
}

TEST_F(VehicleHudTest, TheBarrelTurnsWithTheTurretTagAboutItsLowerQuarter)
{
    Vehicle().pose.vehicle.tag_turret = 1;
    Vehicle().pose.vehicle.yaw = 8192; // the turret turned 45 degrees on the hull
    Vehicle().pose.angles[1] = 350.0f;
    cg().refdefViewAngles[1] = 10.0f;
    Material* barrel = Material_RegisterHandle("tank_barrel", 7);
    const std::vector<std::string> lines = Paint(CG_TANK_BARREL, 1, 100.0f, 200.0f, 40.0f, 60.0f, barrel);
    ASSERT_EQ(lines.size(), 1u);
    float x = 100.0f, y = 200.0f, w = 40.0f, h = 60.0f;
    ScrPlace_ApplyRect(&scrPlaceView[0], &x, &y, &w, &h, 1, 1);
    const float corners[4][2] = {
        {0.5f * w, -0.75f * h}, {-0.5f * w, -0.75f * h}, {-0.5f * w, 0.25f * h}, {0.5f * w, 0.25f * h}};
    ExpectSameShape(
        lines[0],
        LineOf([&] { CG_DrawRotatedQuadPic(&scrPlaceView[0], x, y, corners, -25.0f, kWhite, barrel); }));
}

TEST_F(VehicleHudTest, NothingOfTheTankDrawsOutsideARiddenTank)
{
    const struct
    {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"not riding", [this] { ps().eFlags = 0; }},
        {"no vehicle entity", [] { Vehicle().nextState.eType = ET_GENERAL; }},
        {"a four-wheeler", [this] { vehicles_[TANK_INFO].type = 0; }},
        {"a negative type", [] { Vehicle().nextState.un2.vehicleState.vehicleType = 0xFFFF; }},
        {"a type past the table", [] { Vehicle().nextState.un2.vehicleState.vehicleType = 32; }},
        {"no such entity", [this] { ps().viewlocked_entNum = 5000; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(Paint(CG_TANK_BODY, 1).empty());
        ASSERT_FALSE(Paint(CG_TANK_BARREL, 1).empty());
        c.spoil();
        EXPECT_TRUE(Paint(CG_TANK_BODY, 1).empty());
        EXPECT_TRUE(Paint(CG_TANK_BARREL, 1).empty());
        RideTank(); // a sound tank for the next case
    }
    // The barrel needs the turret's tag and the animated object; the body neither.
    scr_const.tag_turret = Name("tag_hatch");
    EXPECT_TRUE(Paint(CG_TANK_BARREL, 1).empty());
    Com_SafeClientDObjFree(VEHICLE, 0);
    scr_const.tag_turret = Name("tag_turret");
    EXPECT_TRUE(Paint(CG_TANK_BARREL, 1).empty());
    EXPECT_FALSE(Paint(CG_TANK_BODY, 1).empty());
}

// ---- the light-gun menu ------------------------------------------------------------------------------

TEST_F(VehicleHudTest, TheLightGunMenuMarksEachEdgeWhileItIsOpen)
{
    Dvar_SetBoolByName("wii_zapper_enabled", true);
    Dvar_SetBoolByName("wii_zapper_menu_overlay_enabled", true);
    cg().zapperMenuActive = true;
    const struct
    {
        int id;
        const char* label;
        const char* rotation;
        const char* bar;
    } sides[] = {
        {CG_ZAPPER_MENU_TOP, "STANCE UP", " 0 ", "pic 120 0 400 20 "},
        {CG_ZAPPER_MENU_LEFT, "RELOAD", " 90 ", "pic 0 40 13 400 "},
        {CG_ZAPPER_MENU_RIGHT, "WEAPON SWITCH", " -90 ", "pic 627 40 13 400 "},
        {CG_ZAPPER_MENU_BOTTOM, "STANCE DOWN", " 0 ", "pic 120 460 400 20 "},
    };
    auto drawn = [&](int id) { return Paint(id, 2); };
    Dvar_SetInt(wii_zapper_menu_select_method, ZAPPER_MENU_SELECT_POINT);
    for (const auto& side : sides)
    {
        const std::vector<std::string> lines = drawn(side.id);
        ASSERT_EQ(lines.size(), 2u) << side.label;
        EXPECT_EQ(lines[0].rfind(std::string("text \"") + side.label + "\"", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(std::string(side.rotation) + "rgba(191 134 0 255) style=3"),
                  std::string::npos)
            << lines[0];
        EXPECT_EQ(lines[1], std::string(side.bar) + "0 0 1 1 rgba(255 255 255 64) material=white");
    }
    // The label sits where the item's alignment puts its own offsets, at one and a half times its scale.
    EXPECT_EQ(drawn(CG_ZAPPER_MENU_LEFT)[0],
              LineOf(
                  [&]
                  {
                      CL_DrawTextRotate(&scrPlaceView[0], "RELOAD", INT_MAX, font_, -300.0f, -32.0f, 90.0f, 2,
                                        2, 0.45f, 0.45f,
                                        std::array<float, 4>{0.75f, 0.525f, 0.0f, 1.0f}.data(), 3);
                  }));
    // Stance is tilted, not pointed, with the tilt method: only the sides stay.
    Dvar_SetInt(wii_zapper_menu_select_method, ZAPPER_MENU_SELECT_POINT_OR_TILT);
    for (const auto& side : sides)
        EXPECT_EQ(drawn(side.id).size(),
                  side.id == CG_ZAPPER_MENU_LEFT || side.id == CG_ZAPPER_MENU_RIGHT ? 2u : 0u)
            << side.label;
    // No method, a closed menu or the light gun off: nothing.
    Dvar_SetInt(wii_zapper_menu_select_method, ZAPPER_MENU_SELECT_NONE);
    EXPECT_TRUE(drawn(CG_ZAPPER_MENU_LEFT).empty());
    Dvar_SetInt(wii_zapper_menu_select_method, ZAPPER_MENU_SELECT_POINT);
    cg().zapperMenuActive = false;
    EXPECT_TRUE(drawn(CG_ZAPPER_MENU_LEFT).empty());
    cg().zapperMenuActive = true;
    Dvar_SetBoolByName("wii_zapper_enabled", false);
    EXPECT_TRUE(drawn(CG_ZAPPER_MENU_LEFT).empty());
}

// ---- script targets: records, projection and clamp --------------------------------------------------

TEST_F(VehicleHudTest, TargetConfigStringsFillTheirSlotsAndAnEmptyOneClearsIt)
{
    const struct
    {
        const char* text;
        targetInfo_t want;
    } cases[] = {
        {"\\ent\\12\\offs\\1 2.5 -3\\mat\\4\\offmat\\6\\flags\\2", {12, {1.0f, 2.5f, -3.0f}, 4, 6, 2}},
        {"\\ent\\12\\offs\\7 8", {12, {7.0f, 8.0f, 0.0f}, -1, -1, 0}},   // missing numbers stay 0
        {"\\offs\\1 1 1\\mat\\3", {1023, {1.0f, 1.0f, 1.0f}, 3, -1, 0}}, // without an entity: cleared
        {"\\ent\\99999999999\\flags\\x", {2147483647, {0.0f, 0.0f, 0.0f}, -1, -1, 0}},
    };
    for (const auto& c : cases)
    {
        SetConfigString(CS_TARGET0 + 5, c.text);
        cg().targets[5] = {0, {9.0f, 9.0f, 9.0f}, 9, 9, 9};
        CG_TargetsChanged(0, CS_TARGET0 + 5);
        const targetInfo_t& t = cg().targets[5];
        EXPECT_EQ(t.entNum, c.want.entNum) << c.text;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(t.offset[i], c.want.offset[i]) << c.text;
        EXPECT_EQ(t.materialIndex, c.want.materialIndex) << c.text;
        EXPECT_EQ(t.offscreenMaterialIndex, c.want.offscreenMaterialIndex) << c.text;
        EXPECT_EQ(t.flags, c.want.flags) << c.text;
    }
    // An empty string clears the entity and keeps the rest.
    SetConfigString(CS_TARGET0 + 5, "");
    CG_TargetsChanged(0, CS_TARGET0 + 5);
    EXPECT_EQ(cg().targets[5].entNum, 1023);
    EXPECT_EQ(cg().targets[5].materialIndex, -1);
    // Numbers outside the 32 target strings reach no slot, and the whole list is read at start.
    SetConfigString(CS_TARGET0 - 1, "\\ent\\1\\mat\\2");
    SetConfigString(CS_TARGET0 + 32, "\\ent\\1\\mat\\2");
    const std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(&cg()),
                                      reinterpret_cast<const uint8_t*>(&cg() + 1));
    CG_TargetsChanged(0, CS_TARGET0 + 32);
    CG_TargetsChanged(0, CS_TARGET0 - 1);
    EXPECT_EQ(std::memcmp(&cg(), before.data(), before.size()), 0);
    SetConfigString(CS_TARGET0, "\\ent\\3");
    SetConfigString(CS_TARGET0 + 31, "\\ent\\4");
    CG_ParseAllTargets(0);
    EXPECT_EQ(cg().targets[0].entNum, 3);
    EXPECT_EQ(cg().targets[31].entNum, 4);
    EXPECT_EQ(cg().targets[5].entNum, 1023);
}

TEST_F(VehicleHudTest, DirectionsProjectInFrontAndArePushedOffScreenBehind)
{
    const struct
    {
        float dir[3];
        bool inFront;
        float x, y;
    } cases[] = {
        {{100, 0, 0}, true, 0.0f, 0.0f},
        {{100, -100, 0}, true, 320.0f, 0.0f}, // 45 degrees right: the right edge
        {{100, 0, 75}, true, 0.0f, -240.0f},  // the top edge
        {{-100, 0, 0}, false, 0.0f, 960.0f},  // straight behind, level
        {{-1, 1, 0}, false, -640.0f, 0.0f},   // behind and left: only x grows
        {{-1, 0, 1}, false, 0.0f, -480.0f},   // behind and up: only y grows
        {{-1, 1, 0.5f}, false, -307200.0f, -153600.0f},
    };
    for (const auto& c : cases)
    {
        float pos[2];
        EXPECT_EQ(WorldDirToScreenPos(0, c.dir, pos), c.inFront)
            << c.dir[0] << " " << c.dir[1] << " " << c.dir[2];
        EXPECT_NEAR(pos[0], c.x, 1e-3f) << c.dir[1];
        EXPECT_NEAR(pos[1], c.y, 1e-3f) << c.dir[2];
    }
    // The view's own angles turn the camera: looking left, the x axis lies to the right.
    cg().refdefViewAngles[1] = 90.0f;
    float pos[2];
    const float ahead[3] = {100, 0, 0};
    EXPECT_FALSE(WorldDirToScreenPos(0, ahead, pos));
    EXPECT_GT(pos[0], 0.0f);
}

TEST_F(VehicleHudTest, TargetsDrawOnTheirEntitiesAndClampToTheEdgesWithArrows)
{
    SetConfigString(CS_MATERIAL0 + 5, "target_mark");
    SetConfigString(CS_MATERIAL0 + 6, "target_arrow");
    Material* mark = Material_RegisterHandle("target_mark", 7);
    Material* arrow = Material_RegisterHandle("target_arrow", 7);
    const struct
    {
        const char* what;
        float origin[3];
        int offmat;
        std::string want;
    } cases[] = {
        {"ahead", {100, 0, 0}, 6, CentredPic(0, 0, 30, mark)},
        {"ahead, offset up", {100, 0, 5}, 6, CentredPic(0, -48, 30, mark)}, // the offset adds 10
        {"far left", {1, 100, 0}, 6, CentredArrow(-320, 0, 30, 270, arrow)},
        {"far right", {1, -100, 0}, 6, CentredArrow(320, 0, 30, 90, arrow)},
        {"above", {1, 0, 100}, 6, CentredArrow(0, -240, 30, 0, arrow)},
        {"straight behind", {-100, 0, 0}, 6, CentredArrow(0, 240, 30, 180, arrow)},
        {"straight behind, no arrow", {-100, 0, 0}, -1, CentredPic(0, 240, 30, mark)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        targetInfo_t& t = Mark(0, TARGET_ENT, c.origin[0], c.origin[1], c.origin[2], 5, c.offmat);
        if (c.origin[2] == 5)
            t.offset[2] = 10.0f;
        const std::vector<std::string> lines = Paint(CG_VEHICLE_TARGETS, 2);
        ASSERT_EQ(lines.size(), 1u);
        ExpectSameShape(lines[0], c.want);
    }
    // The clamp buffers move the edge in.
    Dvar_RegisterFloat("vehHudTargetScreenEdgeClampBufferLeft", 0.0f, -10000.0f, 10000.0f, 0x1000, "");
    Set("vehHudTargetScreenEdgeClampBufferLeft", "20");
    Mark(0, TARGET_ENT, 1, 100, 0, 5, 6);
    ExpectSameShape(Paint(CG_VEHICLE_TARGETS, 2).at(0), CentredArrow(-300, 0, 30, 270, arrow));
}

TEST_F(VehicleHudTest, AllThirtyTwoTargetStringsDrawTheirMarkers)
{
    for (int i = 0; i < CG_MAX_TARGETS; ++i)
    {
        Entity(100 + i).pose.origin[0] = 100.0f;
        Entity(100 + i).pose.origin[1] = static_cast<float>(i - 16); // spread across the view
        SetConfigString(CS_TARGET0 + i, ("\\ent\\" + std::to_string(100 + i)).c_str());
    }
    CG_ParseAllTargets(0);
    const std::vector<std::string> lines = Paint(CG_VEHICLE_TARGETS, 2);
    ASSERT_EQ(lines.size(), 32u);
    for (int i = 0; i < CG_MAX_TARGETS; ++i)
        ExpectSameShape(lines[i], CentredPic(-3.2f * static_cast<float>(i - 16), 0, 30, item_));
}

TEST_F(VehicleHudTest, TargetsSkipThePlayerFreeSlotsAndLockOnlyMarksOutsideTheSight)
{
    SetConfigString(CS_MATERIAL0 + 5, "target_mark");
    Mark(0, TARGET_ENT, 100, 0, 0, 5);
    Mark(1, 0, 100, 0, 0, 5);                    // the player himself
    Mark(2, TARGET_ENT, 100, 0, 0, 5);           // no such entity
    Mark(3, TARGET_ENT, 100, 0, 0, -1, -1, 0x2); // only in the launcher's sight
    Mark(4, TARGET_ENT, 100, 0, 0, 99);          // a material index without a name
    cg().targets[2].entNum = 5000;
    const std::vector<std::string> lines = Paint(CG_VEHICLE_TARGETS, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("material=target_mark"), std::string::npos);
    EXPECT_NE(lines[1].find("material=item_material"), std::string::npos); // the owner draw's own
    // Aimed down a lock-on launcher's sight, the sight-only target shows in the owner draw's material.
    Give(W_SMG);
    ps().weapon = W_SMG;
    defs_[W_SMG].overlayInterface = WEAPOVERLAYINTERFACE_JAVELIN;
    ps().fWeaponPosFrac = 1.0f;
    EXPECT_EQ(Paint(CG_VEHICLE_TARGETS, 2).size(), 3u);
}

TEST_F(VehicleHudTest, TheLockOnLinesCrossAtTheLockedTargetOnScreen)
{
    Mark(0, 11, 100, 0, 0);
    Mark(1, TARGET_ENT, 100, -50, 25);
    cg().targets[1].offset[2] = 12.5f; // (0.5 right, 0.375 up) of the view: x 160, y -120
    ps().weapLockedEntnum = TARGET_ENT;
    ps().weapLockFlags = 0x1; // locking
    EXPECT_TRUE(Paint(CG_JAVELIN_TARGETS, 2).empty());
    ps().weapLockFlags = 0x2;
    const std::vector<std::string> lines = Paint(CG_JAVELIN_TARGETS, 2);
    ASSERT_EQ(lines.size(), 2u);
    auto pic = [&](float x, float y, float w, float h) {
        return LineOf([&]
                      { CL_DrawStretchPic(&scrPlaceView[0], x, y, w, h, 2, 2, 0, 0, 1, 1, kWhite, item_); });
    };
    ExpectSameShape(lines[0], pic(160, -240, 2, 480));
    ExpectSameShape(lines[1], pic(-320, -120, 640, 2));
    // Off screen, or locked on something no target marks: no lines.
    Entity(TARGET_ENT).pose.origin[0] = -100.0f;
    EXPECT_TRUE(Paint(CG_JAVELIN_TARGETS, 2).empty());
    ps().weapLockedEntnum = 12;
    EXPECT_TRUE(Paint(CG_JAVELIN_TARGETS, 2).empty());
}

TEST_F(VehicleHudTest, TheLockQueriesReadTheLockFlagsAndBlinkWhileLocking)
{
    const struct
    {
        int flags;
        float rate;
        int time;
        bool blink;
    } cases[] = {
        {0x2, 2.0f, 0, true},    {0x0, 2.0f, 500, false},
        {0x1, 0.0f, 0, true},    {0x1, 2.0f, 0, false},
        {0x1, 2.0f, 499, false}, {0x1, 2.0f, 500, true},
        {0x1, 2.0f, 999, true},  {0x1, 2.0f, 1000, false},
        {0x1, 1e9f, 7, true}, // a period under a ms
        {0x1, 1e-30f, 7, false}, {0x1, std::numeric_limits<float>::quiet_NaN(), 7, true},
    };
    for (const auto& c : cases)
    {
        ps().weapLockFlags = c.flags;
        cg().time = c.time;
        EXPECT_EQ(CG_UICheckWeapLockBlink(0, c.rate), c.blink) << c.flags << " " << c.rate << " " << c.time;
    }
    ps().weapLockFlags = 0x4;
    EXPECT_TRUE(CG_UICheckWeapLockAttackTop(0));
    EXPECT_FALSE(CG_UICheckWeapLockAttackDirect(0));
    ps().weapLockFlags = 0x8;
    EXPECT_FALSE(CG_UICheckWeapLockAttackTop(0));
    EXPECT_TRUE(CG_UICheckWeapLockAttackDirect(0));

    Give(W_SMG);
    ps().weapon = W_SMG;
    defs_[W_SMG].overlayInterface = WEAPOVERLAYINTERFACE_JAVELIN;
    ps().fWeaponPosFrac = 1.0f;
    EXPECT_TRUE(CG_JavelinADS(0));
    ps().fWeaponPosFrac = 0.999f;
    EXPECT_FALSE(CG_JavelinADS(0));
    ps().fWeaponPosFrac = 1.0f;
    defs_[W_SMG].overlayInterface = WEAPOVERLAYINTERFACE_TURRETSCOPE;
    EXPECT_FALSE(CG_JavelinADS(0));
    ps().weapon = 0;
    EXPECT_FALSE(CG_JavelinADS(0));
}

// ---- vehicle reticles --------------------------------------------------------------------------------

class VehicleReticleTest : public VehicleHudTest
{
  protected:
    void SetUp() override
    {
        VehicleHudTest::SetUp();
        Vehicle().nextState.weapon = W_SMG;
        defs_[W_SMG].iProjectileSpeed = 1000;
        cg().vehReticleLockOnEntNum = 1023;
    }
    std::vector<std::string> Reticle() { return Paint(CG_VEHICLE_RETICLE, 2); }
};

TEST_F(VehicleReticleTest, ThePipOnAStickJoinsTheAimToWhereTheShotHeads)
{
    defs_[W_SMG].activeReticleType = VEH_ACTIVE_RETICLE_PIP_ON_A_STICK;
    Vehicle().currentState.pos.trDelta[1] = -500.0f; // moving right: the shot heads half right
    Set("vehHudReticlePipOnAStickCenterCircle", "16");
    Set("vehHudReticlePipOnAStickMovingCircle", "32");
    Set("vehHudReticlePipOnAStickCenterCircleBuffer", "2");
    Set("vehHudReticlePipOnAStickMovingCircleBuffer", "4");
    Set("vehHudLineWidth", "3");
    std::vector<std::string> lines = Reticle();
    ASSERT_EQ(lines.size(), 3u);
    // From the centre circle's rim less its buffer to the moving circle's rim less its own.
    ExpectSameShape(lines[0], LineOf(
                                  [&] {
                                      CG_Draw2DLine(&scrPlaceView[0], 6.0f, 0.0f, 148.0f, 0.0f, 3.0f, 2, 2,
                                                    kWhite, cgMedia.vehHudLine);
                                  }));
    ExpectSameShape(lines[1], CentredPic(0, 0, 16, cgMedia.vehCenterCircle));
    ExpectSameShape(lines[2], CentredPic(160, 0, 32, cgMedia.vehMovingCircle));

    // A shot heading inside the circles draws them without the stick.
    Vehicle().currentState.pos.trDelta[1] = -10.0f;
    lines = Reticle();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("material=veh_center"), std::string::npos);
    // A shot heading behind the camera, freelooking with the reticle off there, or no body tag: nothing.
    Vehicle().currentState.pos.trDelta[0] = -2000.0f;
    EXPECT_TRUE(Reticle().empty());
    Vehicle().currentState.pos.trDelta[0] = 0.0f;
    Set("vehHudDrawPipOnStickWhenFreelooking", "0");
    EXPECT_TRUE(Reticle().empty());
    ps().eFlags |= 0x80000; // the view follows the vehicle's aim
    EXPECT_EQ(Reticle().size(), 2u);
    scr_const.tag_body = Name("tag_hull");
    EXPECT_TRUE(Reticle().empty());
}

TEST_F(VehicleReticleTest, OnlyAnArmedRiddenVehicleWithAnActiveReticleDrawsOne)
{
    defs_[W_SMG].activeReticleType = VEH_ACTIVE_RETICLE_BOUNCING_DIAMOND;
    ASSERT_EQ(Reticle().size(), 1u);
    defs_[W_SMG].activeReticleType = VEH_ACTIVE_RETICLE_NONE;
    EXPECT_TRUE(Reticle().empty());
    defs_[W_SMG].activeReticleType = VEH_ACTIVE_RETICLE_BOUNCING_DIAMOND;
    Vehicle().nextState.weapon = 0;
    EXPECT_TRUE(Reticle().empty());
    Vehicle().nextState.weapon = 200; // past the weapon table
    EXPECT_TRUE(Reticle().empty());
    Vehicle().nextState.weapon = W_SMG;
    ps().viewlocked_entNum = 1023;
    EXPECT_TRUE(Reticle().empty());
    ps().viewlocked_entNum = VEHICLE;
    ps().eFlags = 0;
    EXPECT_TRUE(Reticle().empty());
}

TEST_F(VehicleReticleTest, TheDiamondBouncesInACircleThatClosesOnTheLockedTarget)
{
    defs_[W_SMG].activeReticleType = VEH_ACTIVE_RETICLE_BOUNCING_DIAMOND;
    Set("vehHudReticleBouncingRadius", "20");
    Set("vehHudReticleBouncingSpeed", "60");
    Set("vehHudReticleBouncingDiamondSize", "24");
    Mark(0, TARGET_ENT, 100, -62.5f, 0); // projects to (200, 0)
    cg().time = 1000;

    // A lock with no duration puts the diamond on the target at once.
    CG_ReticleStartLockOn(0, TARGET_ENT, 0);
    std::vector<std::string> lines = Reticle();
    ASSERT_EQ(lines.size(), 1u);
    ExpectSameShape(lines[0], CentredPic(200, 0, 24, cgMedia.vehBouncingDiamondReticle));

    // Over 2,000 ms: 500 ms in, three quarters of the radius (15) about the halfway point (100, 0); from
    // 1,000 ms the centre is on the target with half the radius.
    CG_ReticleStartLockOn(0, TARGET_ENT, 2000);
    cg().frametime = 0; // the diamond stays put
    const struct
    {
        int elapsed;
        float x;
        bool outside;
    } cases[] = {{500, 114.0f, false}, {500, 116.0f, true}, {1000, 209.0f, false}, {1000, 211.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.elapsed << " " << c.x);
        cg().time = 1000 + c.elapsed;
        cg().vehReticleOffset[0] = c.x;
        cg().vehReticleOffset[1] = 0.0f;
        cg().vehReticleVel[0] = 7.0f;
        cg().vehReticleVel[1] = 0.0f;
        Reticle();
        if (!c.outside)
        {
            EXPECT_EQ(cg().vehReticleVel[0], 7.0f); // kept while inside
            continue;
        }
        // Outside, a new heading at the bouncing speed, the quarter turn that heads back most.
        EXPECT_NEAR(std::hypot(cg().vehReticleVel[0], cg().vehReticleVel[1]), 60.0f, 1e-3f);
        EXPECT_LE(cg().vehReticleVel[0], -60.0f * 0.7071f);
    }

    // Without a lock the diamond moves by its velocity over the frame about the screen centre.
    CG_ReticleStartLockOn(0, 1023, 0);
    cg().frametime = 50;
    cg().vehReticleOffset[0] = 1.0f;
    cg().vehReticleOffset[1] = 2.0f;
    cg().vehReticleVel[0] = 20.0f;
    cg().vehReticleVel[1] = -40.0f;
    lines = Reticle();
    EXPECT_FLOAT_EQ(cg().vehReticleOffset[0], 2.0f);
    EXPECT_FLOAT_EQ(cg().vehReticleOffset[1], 0.0f);
    ExpectSameShape(lines.at(0), CentredPic(2, 0, 24, cgMedia.vehBouncingDiamondReticle));
    // A fresh diamond with no velocity picks one; a lock on no entity bounces about the centre.
    cg().vehReticleVel[0] = cg().vehReticleVel[1] = 0.0f;
    CG_ReticleStartLockOn(0, 5000, 0);
    Reticle();
    EXPECT_NEAR(std::hypot(cg().vehReticleVel[0], cg().vehReticleVel[1]), 60.0f, 1e-3f);
}
