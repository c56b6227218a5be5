// The yard level played by the real client with the scripted controller of the sample disc.
#include "../server/server_fixture.h"

#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_services.h"
#include "client/cl_bindings.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "client/client.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "game/g_local.h"
#include "host/kpad/kpad.h"
#include "host/kpad/kpad_control.h"
#include "host/wpad/wpad.h"
#include "platform/gpad.h"
#include "script/scr_stringlist.h"
#include "server/sv_local.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ClientYardPlayTest : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        UseProfile();
        CL_AcceptInputFromAllControls();
    }
};

TEST_F(ClientYardPlayTest, Explore)
{
    const std::string input = ReadFile(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/yard_input.txt");
    std::string error;
    ASSERT_TRUE(KPADHostLoadScriptText(input.data(), input.size(), &error)) << error;
    cl_echoConsoleToStdout = true;
    Execute("devmap sample_yard\n");
    for (int frame = 0; frame < 6000; ++frame)
    {
        Com_Frame();
        if (frame % 20 == 0)
        {
            Com_SyncThreads();
            const gentity_s* p = &g_entities[0];
            const playerState_s& ps = g_clients[0].ps;
            std::printf(
                "frame %d ms %lld time %d cls %s health %d sess %d conn %d origin %.1f %.1f %.1f yaw %.1f "
                "pitch %.1f flags %x weapon %d\n",
                frame, (long long)KPADHostNowMs(), level.time,
                SL_ConvertToString(p->classname, SCRIPTINSTANCE_SERVER), p->health,
                g_clients[0].sess.sessionState, g_clients[0].sess.connected, ps.origin[0], ps.origin[1],
                ps.origin[2], ps.viewangles[1], ps.viewangles[0], ps.pm_flags, ps.weapon);
            std::printf("   ws %d pos %.2f clip %d %d %d off %d eflags %x vel %.0f %.0f %.0f sv b %x\n",
                        ps.weaponstate, ps.fWeaponPosFrac, ps.ammoclip[0], ps.ammoclip[1], ps.ammoclip[2],
                        ps.offHandIndex, ps.eFlags, ps.velocity[0], ps.velocity[1], ps.velocity[2],
                        svs.clients[0].lastUsercmd.buttons);
            if (!clients)
            {
                std::printf("no clients, ca %d\n", clientUIActives[0].connectionState);
                break;
            }
            const usercmd_s& c = clients[0].cmds[clients[0].cmdNumber & CL_CMD_MASK];
            const usercmd_s& s = svs.clients[0].lastUsercmd;
            std::printf("   cl cmd %d t %d b %x f %d r %d a %d %d | sv t %d b %x f %d r %d a %d %d | "
                        "keycatch %x ca %d\n",
                        clients[0].cmdNumber, c.serverTime, c.buttons, c.forwardmove, c.rightmove,
                        c.angles[0], c.angles[1], s.serverTime, s.buttons, s.forwardmove, s.rightmove,
                        s.angles[0], s.angles[1], clientUIActives[0].keyCatchers,
                        clientUIActives[0].connectionState);
            std::printf("   ctl %d active %d fwd %.2f upd %d\n", CL_ControllerIndexFromLocalClient(0),
                        GPad_IsActive(0), CL_GamepadAxisValue(0, GPAD_VIRTAXIS_FORWARD),
                        CG_ShouldUpdateCharacterPosition(0));
            std::printf("   phys %d val %d kpad stick %.2f\n", gaGlobs[0].virtualAxes[1].physicalAxis,
                        gaGlobs[0].axesValues[gaGlobs[0].virtualAxes[1].physicalAxis < 0
                                                  ? 0
                                                  : gaGlobs[0].virtualAxes[1].physicalAxis],
                        GPad_GetStick(0, GPAD_LY));
            std::printf("   items '%s' nw %u reg %d %d %d\n", CL_GetConfigString(0, 2890), BG_GetNumWeapons(),
                        cg_weaponsArray[0][1].registered, cg_weaponsArray[0][2].registered,
                        cg_weaponsArray[0][3].registered);
            for (unsigned w = 0; w < BG_GetNumWeapons() && frame == 500; ++w)
                std::printf("   w%u %s\n", w, BG_GetWeaponDef(w)->szInternalName);
            std::printf("   probe %d dpd %d valid %d frozen %d\n", WPADProbe(0, nullptr), GPad_IsDPD(0),
                        Wii_IsControllerInValidState(), Wii_IsInputFrozen());
        }
    }
    std::printf("events:\n%s", Dvar_GetString("sample_yard_events"));
    std::printf("callbacks: %s\n", Dvar_GetString("sample_callbacks"));
}
} // namespace
