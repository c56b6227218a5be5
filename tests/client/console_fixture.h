// A console on a 640x480 display with a 16-pixel console font (8 pixels a letter), its channels and
// variables registered afresh, local client 0 active at a server time the test sets, and readers for
// what the windows hold and what was drawn.
#pragma once

#include "client/cl_console.h"
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_scrplace.h"
#include "core/com_config.h"
#include "core/dvar_fixture.h"
#include "render/r_draw2d.h"
#include "render/r_font.h"
#include "support/gfx_defaults.h"

#include <deque>
#include <string>
#include <vector>

class ConsoleTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        CL_ResetInputForTest();
        con = {};
        Field_Clear(&g_consoleField);
        for (field_t& line : historyEditLines)
            Field_Clear(&line);
        nextHistoryLine = historyLine = 0;
        playerKeys[0] = {};
        clientUIActives[0] = {};
        clientUIActives[0].active = true;
        clientUIActives[0].isRunning = true;
        client_ = {};
        clients = &client_;
        connection_ = {};
        clientConnections = &connection_;
        cl_maxLocalClients = 1;
        GfxDefaults_Load();
        cls.consoleFont = R_RegisterFont("fonts/consoleFont", 0);
        cls.whiteMaterial = Material_RegisterHandle("white", 0);
        cls.vidConfig = {640, 480, 640, 480, 60.0f, 0, 0, 1, 4.0f / 3.0f, 1.0f, 1.0f, 1024, 0, false};
        ScrPlace_Init();
        ScrPlace_SetupViewport(&scrPlaceFull, 0, 0, 640, 480, 4.0f / 3.0f);
        scrPlaceView[0] = scrPlaceFull;
        Dvar_RegisterBool("cl_noprint", false, 0, "");
        Con_ShutdownChannels();
        Con_InitChannels();
        Con_Init();
        Con_OneTimeInit();
        // A key other than tab leaves the tab key ready to complete.
        Console_Key(0, K_SHIFT);
        // What start-up printed is not the test's.
        Con_Clear_f();
        Con_InitMessageBuffer();
        R_ClearDrawLog();
        MarkConsole();
    }

    void TearDown() override
    {
        GfxDefaults_Unload();
        clients = nullptr;
        clientConnections = nullptr;
        cl_maxLocalClients = 0;
        cls = {};
        clientUIActives[0] = {};
        DvarTest::TearDown();
    }

    void SetTime(int serverTime) { client_.serverTime = serverTime; }

    static void Print(int channel, const char* text, int flags = 0, int duration = 0)
    {
        CL_ConsolePrint(0, channel, text, duration, 0, flags);
    }

    // The text of active line i of a window, counted from the oldest.
    static std::string LineText(const MessageWindow& w, int i)
    {
        const MessageLine& line = w.lines[(w.firstLineIndex + i) % w.lineCount];
        std::string text;
        for (int k = 0; k < line.textBufSize; ++k)
            text += w.circularTextBuffer[(line.textBufPos + k) & (w.textBufSize - 1)];
        return text;
    }

    static std::vector<std::string> Lines(const MessageWindow& w)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < w.activeLineCount; ++i)
            lines.push_back(LineText(w, i));
        return lines;
    }

    static MessageWindow& GameWindow(int window) { return con.messageBuffer[0].gamemsgWindows[window]; }
    static MessageWindow& MiniConsole() { return con.messageBuffer[0].miniconWindow; }
    static MessageWindow& ErrorWindow() { return con.messageBuffer[0].errorWindow; }

    static void HoldKey(int key, bool down) { CL_GamepadButtonEventForPort(0, key, down, 0); }

    // The lines of the draw log since the last clear.
    static std::vector<std::string> DrawLines()
    {
        std::vector<std::string> lines;
        const std::string& log = R_DrawLog();
        size_t start = 0;
        while (start < log.size())
        {
            size_t end = log.find('\n', start);
            lines.push_back(log.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // Names registered for a test; the registry keeps the pointers.
    const char* KeepName(std::string name)
    {
        names_.push_back(std::move(name));
        return names_.back().c_str();
    }

    // The newest reliable command queued for the server, "" when none is.
    std::string LastReliableCommand() const
    {
        if (connection_.reliableSequence == connection_.reliableAcknowledge)
            return "";
        return connection_.reliableCommands[connection_.reliableSequence & (CL_MAX_RELIABLE_COMMANDS - 1)];
    }

    clientActive_t client_{};
    clientConnection_t connection_{};
    std::deque<std::string> names_;
};
