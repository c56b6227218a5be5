// The HUD fixture with what the crosshair, its reticle and the scope overlays read: the remote or the
// classic pad on port 0, the remotes' on-screen flags, the reticle materials, a 4:3 screen whose virtual
// units are its pixels, and the draw log's pictures taken apart.
#pragma once

#include "hud_fixture.h"

#include "client/cl_local.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "host/kpad/kpad.h"
#include "ik/ik_import.h"
#include "platform/dpd_filter.h"
#include "platform/gpad.h"
#include "platform/wii_zapper.h"
#include "render/render.h"

#include <cstdio>
#include <string>
#include <vector>

// One picture of the draw log: its real-pixel rectangle, texture corners, colour and material.
struct DrawnPic
{
    float x, y, w, h;
    float s0, t0, s1, t1;
    float rgba[4];
    std::string material;
};

class ReticleTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        IKImport_InitVars();
        GPad_InitAll();
        Wii_ZapperRegisterDvars();
        if (!Dvar_FindVar("wii_buddyActive"))
            Dvar_RegisterBool("wii_buddyActive", true, 0, "True if buddy mode is turned on and active.");
        CL_MapControllerIndexToLocalClient(0, 0);
        UseClassicPad(true);
        gRevolutionHasValidInput[0] = 1;
        gRevolutionHasValidInput[1] = 1;
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 640.0f / 480.0f);
        cgsArray[0].viewAspect = 640.0f / 480.0f;
        cg().refdef.x = 0;
        cg().refdef.y = 0;
        cg().refdef.width = 640;
        cg().refdef.height = 480;
        cg().refdef.tanHalfFovX = 1.0f;
        cg().refdef.tanHalfFovY = 0.75f;
        RegisterReticleMaterials();
        // A rifle with pips whose spread is their minimum offset, and a grenade cooked in the hand.
        defs_[W_RIFLE].iReticleMinOfs = 17;
        defs_[W_GRENADE].weapType = WEAPTYPE_GRENADE;
        defs_[W_GRENADE].bCookOffHold = 1;
        Give(W_RIFLE);
        ps().weapon = W_RIFLE;
    }
    void TearDown() override
    {
        UseClassicPad(false);
        cl_PortToClientNumMap[0] = -1;
        gRevolutionHasValidInput[0] = 0;
        gRevolutionHasValidInput[1] = 0;
        HudTest::TearDown();
    }

    // The reticle's materials, registered again by a test whose world start gave back their zone's memory.
    void RegisterReticleMaterials()
    {
        const char* const names[] = {"wii_reticle_side_top", "wii_reticle_side_bottom",
                                     "wii_reticle_side_left", "wii_reticle_side_right"};
        Material** classic[] = {&cgMedia.wii_reticle_side_top, &cgMedia.wii_reticle_side_bottom,
                                &cgMedia.wii_reticle_side_left, &cgMedia.wii_reticle_side_right};
        Material** modern[] = {&cgMedia.wii_reticle_side_top_modern, &cgMedia.wii_reticle_side_bottom_modern,
                               &cgMedia.wii_reticle_side_left_modern, &cgMedia.wii_reticle_side_right_modern};
        Material** buddy[] = {&cgMedia.wii_reticle_side_top_buddy, &cgMedia.wii_reticle_side_bottom_buddy,
                              &cgMedia.wii_reticle_side_left_buddy, &cgMedia.wii_reticle_side_right_buddy};
        Material** buddyModern[] = {
            &cgMedia.wii_reticle_side_top_buddy_modern, &cgMedia.wii_reticle_side_bottom_buddy_modern,
            &cgMedia.wii_reticle_side_left_buddy_modern, &cgMedia.wii_reticle_side_right_buddy_modern};
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = names[i];
            *classic[i] = Material_RegisterHandle(name.c_str(), 7);
            *modern[i] = Material_RegisterHandle((name + "_modern").c_str(), 7);
            *buddy[i] = Material_RegisterHandle((name + "_buddy").c_str(), 7);
            *buddyModern[i] = Material_RegisterHandle((name + "_buddy_modern").c_str(), 7);
        }
        cgMedia.wii_inner_reticle_dot = Material_RegisterHandle("wii_inner_reticle_dot", 7);
        cgMedia.wii_inner_reticle_dot_buddy = Material_RegisterHandle("wii_inner_reticle_dot_buddy", 7);
        cgMedia.wii_invalid_reticle = Material_RegisterHandle("wii_invalid_reticle", 7);
        defs_[W_RIFLE].reticleSide = Material_RegisterHandle("rifle_side", 7);
    }

    static void UseClassicPad(bool classic)
    {
        s_gamePads[0].kpads[0].dev_type = classic ? KPAD_DEV_CLASSIC : KPAD_DEV_CORE;
    }

    // The pictures drawn since the last call.
    static std::vector<DrawnPic> TakePics()
    {
        std::vector<DrawnPic> pics;
        for (const std::string& line : TakeDrawLog())
        {
            DrawnPic pic{};
            char material[128] = {};
            if (sscanf(line.c_str(), "pic %f %f %f %f %f %f %f %f rgba(%f %f %f %f) material=%127s", &pic.x,
                       &pic.y, &pic.w, &pic.h, &pic.s0, &pic.t0, &pic.s1, &pic.t1, &pic.rgba[0], &pic.rgba[1],
                       &pic.rgba[2], &pic.rgba[3], material) == 13)
            {
                pic.material = material;
                pics.push_back(pic);
            }
        }
        return pics;
    }
    // The pictures of one material among pics.
    static std::vector<DrawnPic> Of(const std::vector<DrawnPic>& pics, const std::string& material)
    {
        std::vector<DrawnPic> out;
        for (const DrawnPic& pic : pics)
            if (pic.material == material)
                out.push_back(pic);
        return out;
    }
    static std::vector<std::string> Materials(const std::vector<DrawnPic>& pics)
    {
        std::vector<std::string> out;
        for (const DrawnPic& pic : pics)
            out.push_back(pic.material);
        return out;
    }
};
