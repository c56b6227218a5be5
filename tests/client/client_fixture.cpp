#include "client_fixture.h"

#include "cgame/cg_frame.h"
#include "client/cl_scrn.h"
#include "client/cl_services.h"
#include "client/cl_viewport.h"
#include "client/client.h"
#include "core/com_print.h"
#include "render/r_draw2d.h"
#include "render/render.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <cstring>
#include <sstream>

void ClientFixture::SetUp()
{
    cls = {};
    cls.uiStarted = 1;
    cls.vidConfig.displayWidth = 640;
    cls.vidConfig.displayHeight = 480;
    clientUIActives[0] = {};
    clientUIActives[0].active = true;
    clients = nullptr;
    scr_initialized = 1;
    updateScreenCalled = 0;
    cin_skippable = true;
    gInitialSaveState = 4;
    R_Cinematic_StandIn() = {};
    R_Cinematic_StandIn().finished = true;
    R_ClearDrawLog();
    ui_isFullscreen = 0;
    ui_activeMenu = UIMENU_NONE;
    ui_lastActiveMenu = -1;
    ui_setActiveMenuResult = 0;
    cg_drawActiveFrameHook = nullptr;
    cl_sendCmdCount = 0;
    cl_snapshotClientStatesForTest = nullptr;
    CL_ViewportInitialize();
    std::memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
    com_consoleBufferCurLine = 0;
}

void ClientFixture::TearDown()
{
    clients = nullptr;
    cg_drawActiveFrameHook = nullptr;
    cl_snapshotClientStatesForTest = nullptr;
    clientUIActives[0] = {};
    cls = {};
}

void ClientFixture::AllocateClients()
{
    m_clients = std::make_unique<clientActive_t>();
    std::memset(m_clients.get(), 0, sizeof(clientActive_t));
    clients = m_clients.get();
}

std::vector<std::string> ClientFixture::FieldDraws()
{
    std::vector<std::string> draws;
    std::istringstream log(R_DrawLog());
    std::string line;
    bool inField = false;
    while (std::getline(log, line))
    {
        if (line == "beginshared")
        {
            inField = true;
            continue;
        }
        if (!inField || line == "projection2d")
            continue;
        std::string kind = line.substr(0, line.find(' '));
        if (kind == "pic")
            kind += ":" + line.substr(line.find("material=") + 9);
        else if (kind == "text")
        {
            size_t open = line.find('"');
            kind += ":" + line.substr(open + 1, line.find('"', open + 1) - open - 1);
        }
        draws.push_back(kind);
    }
    return draws;
}

std::vector<std::string> ClientFixture::Printed()
{
    std::vector<std::string> lines;
    for (int i = 0; i < com_consoleBufferCurLine; ++i)
        lines.emplace_back(com_consoleBuffer[i]);
    return lines;
}
