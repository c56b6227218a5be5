// Movie containers from a description: the picture size, the frame rate and the frame count, with the
// generated picture that names each frame in its samples.
#pragma once

#include <cstdint>
#include <vector>

struct MovieDescription
{
    uint32_t width = 64;
    uint32_t height = 32;
    uint32_t frameRate = 30;
    uint32_t frameRateDiv = 1;
    uint32_t frameCount = 4;
    bool alpha = false;
};

// The container's bytes, whole 32-bit words; every plane holds MoviePatternSample of its frame.
std::vector<uint8_t> MovieBuild(const MovieDescription& description);
