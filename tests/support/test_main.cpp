// Test entry: the module's static initialisers run as the module entry runs them, then the calling thread
// becomes the host's initial thread and the renderer is configured before any test runs. The disc is the sample disc until a test
// mounts its own.
#include "core/threads.h"
#include "host/dvd/dvd_control.h"
#include "host/os/os.h"
#include "render/r_backend_data.h"
#include "render/r_init.h"
#include "support/static_pools.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    OSInit();
    StaticPools_Init();
    Sys_InitMainThread();
    // Drawing suites queue 2-D commands without starting the client: the renderer is configured as the
    // client configures it.
    const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
    R_ConfigureRenderer(&config);
    DVDHostSetDiscFolder(BRANDVELL_TEST_SAMPLE_DISC);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
