#include "client_fixture.h"

#include "cgame/cg_frame.h"
#include "client/cl_main.h"
#include "client/cl_scrn.h"
#include "client/cl_scrplace.h"
#include "client/cl_services.h"
#include "client/cl_ui.h"
#include "client/cl_viewport.h"
#include "client/client.h"
#include "core/com_print.h"
#include "host/movie/movie_control.h"
#include "render/r_cinematic.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "render/render.h"
#include "server/net_chan.h"
#include "support/disc_front_end.h"
#include "support/gfx_defaults.h"
#include "support/sv_test_loopback.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <cstring>
#include <sstream>

void ClientFixture::SetUp()
{
    DvarTest::SetUp();
    // The screen update opens frames, which read the renderer's settings: the client's start-up registers
    // them with the renderer before its first frame.
    R_RegisterDvars();
    // The placements' settings, as start-up registers them: a handle from a test before would name a
    // variable of the registry that test's tear-down emptied.
    ScrPlace_Init();
    Netchan_Init(0);
    TestLoop_DrainAll();
    // What the packet writer reads.
    cl_packetdup = Dvar_RegisterInt("cl_packetdup", 2, 0, 5, 0, "");
    cl_nodelta = Dvar_RegisterBool("cl_nodelta", false, 0, "");
    cl_showSend = Dvar_RegisterBool("cl_showSend", false, 0, "");
    cl_maxpackets = Dvar_RegisterInt("cl_maxpackets", 30, 15, 100, 0, "");
    cls = {};
    cls.uiStarted = 1;
    // No pause accepted yet, as in a new process: the last one a test before accepted may lie within the
    // repeat window of this test's clock.
    pauseTime = 0;
    // No menu loaded or open, whatever the test before left.
    FrontEnd_ClearRecord();
    cls.vidConfig.displayWidth = 640;
    cls.vidConfig.displayHeight = 480;
    clientUIActives[0] = {};
    clientUIActives[0].active = true;
    AllocateClients();
    m_connection = std::make_unique<clientConnection_t>();
    std::memset(static_cast<void*>(m_connection.get()), 0, sizeof(clientConnection_t));
    clientConnections = m_connection.get();
    cl_maxLocalClients = 1;
    netadr_t server{};
    server.type = NA_LOOPBACK;
    m_connection->serverAddress = server;
    Netchan_Setup(NS_CLIENT1, &m_connection->netchan, server, 0,
                  reinterpret_cast<char*>(m_connection->netchanOutgoingBuffer),
                  sizeof(m_connection->netchanOutgoingBuffer),
                  reinterpret_cast<char*>(m_connection->netchanIncomingBuffer),
                  sizeof(m_connection->netchanIncomingBuffer));
    scr_initialized = 1;
    updateScreenCalled = 0;
    cin_skippable = true;
    gInitialSaveState = 4;
    R_Cinematic_ResetForTest();
    MovieHostResetForTest();
    MovieHostRecordCalls(true);
    R_ClearDrawLog();
    // These tests do not start the client game: an active frame draws nothing unless a test says so.
    cg_drawActiveFrameHook = [](int, int, int) { return false; };
    CL_ViewportInitialize();
    std::memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
    com_consoleBufferCurLine = 0;
    // The fonts the screen, the console and the menus register come from the disc's zone.
    GfxDefaults_Load();
}

MoviePlayback& ClientFixture::Movies()
{
    if (!m_movies)
    {
        m_movieDisc = std::make_unique<DiscFlashFolders>();
        m_movies = std::make_unique<MoviePlayback>(*m_movieDisc);
        MovieDescription intro;
        intro.frameRate = 60;
        intro.frameCount = 4;
        m_movies->WriteMovie("intro", intro);
        m_movies->WriteMovie("menu_loop", MovieDescription{});
        m_movies->WriteMovie("default", MovieDescription{});
        // The read buffer full: no underrun pauses these movies.
        MovieHostSetReadBufferUsed(1 << 30);
    }
    return *m_movies;
}

std::vector<std::string> ClientFixture::MovieCalls(const char* prefix)
{
    std::vector<std::string> calls;
    for (const std::string& line : MovieHostCallLog())
        if (line.rfind(prefix, 0) == 0)
            calls.push_back(line);
    return calls;
}

void ClientFixture::TearDown()
{
    m_movies.reset();
    m_movieDisc.reset();
    GfxDefaults_Unload();
    TestLoop_DrainAll();
    clients = nullptr;
    clientConnections = nullptr;
    cl_maxLocalClients = 0;
    cl_packetdup = cl_nodelta = cl_showSend = cl_maxpackets = nullptr;
    cg_drawActiveFrameHook = nullptr;
    clientUIActives[0] = {};
    cls = {};
    DvarTest::TearDown();
}

void ClientFixture::AllocateClients()
{
    m_clients = std::make_unique<clientActive_t>();
    std::memset(static_cast<void*>(m_clients.get()), 0, sizeof(clientActive_t));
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
        // The frame's close ends the shared list with its marker: that is the frame's, not the field's.
        if (!inField || line == "projection2d" || line == "endoflist")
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
