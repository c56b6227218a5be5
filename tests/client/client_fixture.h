// The client's records and the stand-ins around the screen update set to a known state: client 0 active
// and disconnected, the menus started, the draw log empty, no movie and no client-game frame.
#pragma once

#include "client/cl_local.h"
#include "core/dvar_fixture.h"
#include "support/disc_flash.h"
#include "support/movie_playback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ClientFixture : public DvarTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // The draw log from the shared command list on, one compact entry per command: its kind, with the
    // material of a picture and the text of a text ("pic:$cinematic", "text:menu 0").
    static std::vector<std::string> FieldDraws();
    // The console's history since the fixture began, in order.
    static std::vector<std::string> Printed();
    // The movie thread over a disc of its own holding the movies "intro" (four frames), "menu_loop" and
    // "default", for the tests that play one.
    MoviePlayback& Movies();
    // The movie library calls of the log since it was last cleared that begin with the prefix.
    static std::vector<std::string> MovieCalls(const char* prefix);
    // Gives client 0 fresh active state records.
    void AllocateClients();
    // Packets client 0 has sent over its channel since the fixture began.
    int PacketsSent() const { return m_connection->netchan.outgoingSequence - 1; }

    std::unique_ptr<clientActive_t> m_clients;
    // Client 0's channel to the local server.
    std::unique_ptr<clientConnection_t> m_connection;
    std::unique_ptr<DiscFlashFolders> m_movieDisc;
    std::unique_ptr<MoviePlayback> m_movies;
};
