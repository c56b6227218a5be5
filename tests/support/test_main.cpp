// Test entry: the calling thread becomes the host's initial thread before any test runs.
#include "core/threads.h"
#include "host/os/os.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    OSInit();
    Sys_InitMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
