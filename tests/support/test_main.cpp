// Test entry: the calling thread becomes the host's initial thread before any test runs.
#include "host/os/os.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    OSInit();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
