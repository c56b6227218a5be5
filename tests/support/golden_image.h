// Golden images: a frame made by a test against a PNG beside the test, compared pixel for pixel after
// decoding (never as file bytes). On a mismatch the image made and a difference image (white where the
// pixels differ) are written into the test's output folder, golden_out/ in its working directory;
// BRANDVELL_WRITE_GOLDEN=1 writes the golden from the image made instead.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

struct GXHostFrameImage;

::testing::AssertionResult MatchesGoldenImage(const std::string& goldenPath, const uint8_t* rgb, int width,
                                              int height);
::testing::AssertionResult MatchesGoldenImage(const std::string& goldenPath, const GXHostFrameImage& image);
