// What the game's text commands answer: the server commands queued for the player's client slot (a slot
// in the game, set up by hand) and a command line tokenized as the server or the console does.
#pragma once

#include "game/g_server.h"

#include "core/cmd.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "server/sv_local.h"

#include <cstring>
#include <string>
#include <vector>

class CommandProbe
{
  public:
    void SetUp()
    {
        saved_ = svs.clients;
        std::memset(static_cast<void*>(&Slot()), 0, sizeof(client_t));
        Slot().header.state = CS_ACTIVE;
        svs.clients = &Slot();
        read_ = 0;
    }
    void TearDown() { svs.clients = saved_; }

    // The server commands queued for the client since the last call.
    std::vector<std::string> Replies()
    {
        std::vector<std::string> texts;
        for (int n = read_ + 1; n <= Slot().reliableSequence; ++n)
            texts.emplace_back(Slot().reliableCommandInfo[n & (MAX_RELIABLE_COMMANDS - 1)].cmd);
        read_ = Slot().reliableSequence;
        return texts;
    }

    // The player's command line, as the server hands it to the game.
    static void Client(const char* line)
    {
        SV_Cmd_TokenizeString(line);
        struct End
        {
            ~End() { SV_Cmd_EndTokenizedString(); }
        } end;
        ClientCommand(0);
    }

    // The operator's console line; whether the game took it.
    static int Console(const char* line)
    {
        Cmd_TokenizeString(line);
        struct End
        {
            ~End() { Cmd_EndTokenizedString(); }
        } end;
        return ConsoleCommand();
    }

  private:
    static client_t& Slot()
    {
        static client_t slot;
        return slot;
    }
    client_t* saved_ = nullptr;
    int read_ = 0;
};

// A registry of the game's console variables alone, and the command system, for the test.
inline void FreshDvars()
{
    Dvar_Shutdown();
    Cmd_Shutdown();
    Cbuf_Init();
    Cmd_Init();
    Dvar_Init();
    G_RegisterDvars();
}

inline void EndDvars()
{
    Dvar_Shutdown();
    Cmd_Shutdown();
    Cmd_ComErrorCleanup();
}

// Printed text without the lines that report console variables being set.
inline std::string WithoutDvarSets(const std::string& text)
{
    std::string kept;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        if (line.find("dvar set ") == std::string::npos)
            kept += line;
        at = end;
    }
    return kept;
}

// A game message as the client receives it.
inline std::string GameMessage(const std::string& text)
{
    return "e \"" + text + "\"";
}
