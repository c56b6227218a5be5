// The fixture of the tests that play the yard level through a real client: a player profile for its
// saves, one main-loop frame as the end-to-end tests run it, and the program's own shutdown after each
// test, so that the next engine starts as a new process would.
#pragma once

#include "server_fixture.h"

#include "core/dvar.h"
#include "game/g_save_memory.h"
#include "server/server.h"
#include "support/sv_real_client.h"

#include <memory>

constexpr int FRAME = 66; // 1000 / sv_fps at the default 15

class SvYardTest : public ServerTest
{
  protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // The number of the saves made since the program started.
        g_saveId = 0;
        UseProfile();
        // As the yard's scripted runs start it: the level's orders are not shown, so that nothing waits
        // for their answer.
        Dvar_SetFromStringByName("ui_autoContinue", "1");
    }

    void TearDown() override
    {
        SV_Shutdown("EXE_SERVERQUIT");
        client_.reset();
        ServerTest::TearDown();
    }

    static void Frame()
    {
        SV_Frame(FRAME);
        LetServerRun();
        SV_WaitServer();
    }

    void Step(const usercmd_s* cmds = nullptr, int count = 0)
    {
        client_->SendPacket(cmds, count);
        Frame();
        client_->ReceiveAll();
    }

    std::unique_ptr<SvRealClient> client_;
};
