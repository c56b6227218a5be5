// The client's records and the stand-ins around the screen update set to a known state: client 0 active
// and disconnected, the menus started, the draw log empty, no movie and no client-game frame.
#pragma once

#include "client/cl_local.h"
#include "core/dvar_fixture.h"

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
    // Gives client 0 fresh active state records.
    void AllocateClients();
    // Packets client 0 has sent over its channel since the fixture began.
    int PacketsSent() const { return m_connection->netchan.outgoingSequence - 1; }

    std::unique_ptr<clientActive_t> m_clients;
    // Client 0's channel to the local server.
    std::unique_ptr<clientConnection_t> m_connection;
};
