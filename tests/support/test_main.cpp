// Test entry: the module's static initialisers run as the module entry runs them, then the calling thread
// becomes the host's initial thread before any test runs.
#include "core/threads.h"
#include "host/os/os.h"
#include "support/static_pools.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    OSInit();
    StaticPools_Init();
    Sys_InitMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
