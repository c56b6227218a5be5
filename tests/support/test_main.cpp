// Test entry: the module's static initialisers run as the module entry runs them and the renderer is
// configured, then the calling thread becomes the host's initial thread before any test runs. The disc is
// the sample disc until a test mounts its own.
#include "core/threads.h"
#include "host/dvd/dvd_control.h"
#include "host/os/os.h"
#include "support/static_pools.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    OSInit();
    // The static pools' start also configures the renderer as the client does.
    StaticPools_Init();
    Sys_InitMainThread();
    DVDHostSetDiscFolder(BRANDVELL_TEST_SAMPLE_DISC);
    // The host's threads outlive the tests that made them, and a forked child finds any lock one of them
    // held at the fork still held: a death test runs in a fresh run of this program instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
