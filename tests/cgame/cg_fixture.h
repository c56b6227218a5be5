// A client game with its records in place, the client records it reads beside it, and the call log of the
// stand-ins it reaches.
#pragma once

#include "cgame/cg_dvars.h"
#include "cgame/cg_frame.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "core/call_trace.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "render/r_dvars.h"
#include "support/cg_arrays.h"
#include "support/gfx_defaults.h"
#include "support/test_scene.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CgTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        world_.emplace();
        cgArray = arrays_.cg.get();
        // The renderer's start registers its settings, the full-screen films' that the client game's effects
        // read among them.
        R_RegisterDvars();
        savedClients_ = clients;
        savedConnections_ = clientConnections;
        clients = client_.get();
        clientConnections = connection_.get();
        cls.vidConfig.displayWidth = 640;
        cls.vidConfig.displayHeight = 480;
        cls.vidConfig.aspectRatioWindow = 640.0f / 480.0f;
        // An earlier test's objects name script strings that test's string table has since dropped.
        Com_InitDObj();
        // The sounds started this screen update, which a screen update clears: an earlier test's would
        // keep this one's sounds of the same name and place from starting.
        CG_ClearSoundPlaybackTracking();
        Com_ClearCallTrace();
        // The fonts the client game, the HUD and the menus register come from the disc's zone, and with
        // them the sound default the lookups of sounds fall back on.
        GfxDefaults_Load();
        // The pick of a sound's variant asks the client game's setting, which its start registers.
        cg_mature = Dvar_RegisterBool("cg_mature", true, 0x800, "");
    }
    void TearDown() override
    {
        GfxDefaults_Unload();
        clients = savedClients_;
        clientConnections = savedConnections_;
        cls = {};
        cgArray = nullptr;
        bgs = nullptr;
        world_.reset();
        DvarTest::TearDown();
    }

    static std::vector<std::string> Trace()
    {
        return std::vector<std::string>(com_callTrace, com_callTrace + com_callTraceCount);
    }
    static int Count(const std::vector<std::string>& trace, const char* name)
    {
        return static_cast<int>(std::count(trace.begin(), trace.end(), name));
    }
    // The calls of `names` as they appear in the trace, in its order.
    static std::vector<std::string> Only(const std::vector<std::string>& trace,
                                         std::vector<std::string> names)
    {
        std::vector<std::string> out;
        for (const std::string& call : trace)
            if (std::find(names.begin(), names.end(), call) != names.end())
                out.push_back(call);
        return out;
    }

    CgArrays arrays_;
    // The renderer's scene the client game adds its objects to.
    TestScene scene_;
    // The world its brush models come from.
    std::optional<TestWorld> world_;
    cg_s& cg() { return *arrays_.cg; }
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    std::unique_ptr<clientConnection_t> connection_ = std::make_unique<clientConnection_t>();
    clientActive_t* savedClients_ = nullptr;
    clientConnection_t* savedConnections_ = nullptr;
};
