// Reads arbitrary bytes as a server message as the local client reads it behind the channel's
// sequence: the reliable acknowledge, the wrapped rest, the server commands and the game state with its
// config strings and blocks. The client is the tests' own, which reads as the real client does.
#include "fuzz/fuzz_engine.h"

#include "core/com_print.h"
#include "server/msg.h"
#include "support/sv_test_client.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
unsigned char s_message[MAX_MSGLEN];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<SvTestClient> client;
    if (!client)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        client = std::make_unique<SvTestClient>();
    }
    if (size > sizeof(s_message))
        return 0;
    memcpy(s_message, data, size);
    client->Reset();
    client->state = CA_CONNECTED;
    msg_t msg;
    MSG_Init(&msg, s_message, sizeof(s_message));
    msg.cursize = static_cast<int>(size);
    client->ParseServerMessage(&msg);
    return 0;
}
