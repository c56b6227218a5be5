// The client's records and the stand-ins around the screen update set to a known state: client 0 active
// and disconnected, the menus started, the draw log empty, no movie and no client-game frame.
#pragma once

#include "client/cl_local.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ClientFixture : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // The draw log from the shared command list on, one compact entry per command: its kind, with the
    // material of a picture and the text of a text ("pic:$cinematic", "text:menu 0").
    static std::vector<std::string> FieldDraws();
    // The console's history since the fixture began, in order.
    static std::vector<std::string> Printed();
    // Gives client 0 its active state records.
    void AllocateClients();

    std::unique_ptr<clientActive_t> m_clients;
};
