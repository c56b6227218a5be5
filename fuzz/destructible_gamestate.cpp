// Arbitrary bytes as the destructibles' block of a game state, read for local client 0 and for another
// local client: a block cut short, too long or with too many pieces is refused with a drop, and no entry
// is ever written past the client's 32 or a health past its 32 pieces.
#include "fuzz/fuzz_engine.h"

#include "core/com_print.h"
#include "game_physics/destructible.h"
#include "server/msg.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
unsigned char s_message[MAX_MSGLEN];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        started = true;
    }
    if (size > sizeof(s_message))
        return 0;
    for (const int localClientNum : {0, 1})
    {
        std::memcpy(s_message, data, size);
        msg_t msg;
        MSG_Init(&msg, s_message, sizeof(s_message));
        msg.cursize = static_cast<int>(size);
        try
        {
            ComErrorSite site;
            Destructible_ReadGameState(msg, localClientNum);
        }
        catch (const ComErrorUnwind&)
        {
            com_errorEntered = 0;
        }
        const int count = Destructible_GameStateCount(0);
        if (count < 0 || count > 32)
            __builtin_trap();
        for (int entNum = 0; entNum < 1023; ++entNum)
        {
            const destructible_gamestate* entry = Destructible_FindGameState(0, entNum);
            if (entry && (entry->numPieces > DESTRUCTIBLE_MAX_PIECES || entry->entityNum != entNum))
                __builtin_trap();
        }
    }
    return 0;
}
