// Golden images compared pixel for pixel, with what a mismatch leaves behind for a look.
#include "support/golden_image.h"

#include "host/gx/gx_png.h"
#include "host/gx/gx_raster.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
// Compares packed RGB pixels, three bytes each, with a decoded PNG and reports where they part.
// Write mode returns before any comparison, and an unreadable golden or another size ends the
// check before the pixel loop. That loop counts the differences and paints the difference image in
// one pass. Files go to the output folder only after a pixel mismatch.
std::string OutputPath(const std::string& goldenPath, const char* suffix)
{
    std::error_code ec;
    std::filesystem::create_directories("golden_out", ec);
    // The stem drops folder and extension: "images/menu.png" with "_made" becomes
    // "golden_out/menu_made.png".
    return "golden_out/" + std::filesystem::path(goldenPath).stem().string() + suffix + ".png";
}
} // namespace

::testing::AssertionResult MatchesGoldenImage(const std::string& goldenPath, const uint8_t* rgb, int width,
                                              int height)
{
    std::string error;
    const size_t rowBytes = size_t(width) * 3;
    // Only the first character counts: unset, empty or "0" compares as usual.
    if (const char* write = getenv("BRANDVELL_WRITE_GOLDEN"); write && *write == '1')
    {
        if (!GXHostWritePng(goldenPath.c_str(), rgb, width, height, rowBytes, &error))
            return ::testing::AssertionFailure() << "cannot write " << goldenPath << ": " << error;
        return ::testing::AssertionSuccess();
    }
    std::vector<uint8_t> golden;
    int gw = 0, gh = 0;
    if (!GXHostReadPng(goldenPath.c_str(), &golden, &gw, &gh, &error))
        return ::testing::AssertionFailure() << "cannot read " << goldenPath << ": " << error;
    // One byte index serves both images below, so their sizes must agree first.
    if (gw != width || gh != height)
        return ::testing::AssertionFailure() << goldenPath << " is " << gw << " x " << gh
                                             << ", the image made " << width << " x " << height;
    std::vector<uint8_t> diff(rowBytes * size_t(height), 0);
    size_t differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // At a width of 640 a row is 1920 bytes, so pixel (2, 1) starts at byte 1926.
            const size_t i = size_t(y) * rowBytes + size_t(x) * 3;
            if (rgb[i] == golden[i] && rgb[i + 1] == golden[i + 1] && rgb[i + 2] == golden[i + 2])
                continue;
            // The count is tested before it goes up, so only the first difference in row order
            // sets the position.
            if (differing++ == 0)
            {
                firstX = x;
                firstY = y;
            }
            diff[i] = diff[i + 1] = diff[i + 2] = 255;
        }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    const std::string made = OutputPath(goldenPath, "_made"), difference = OutputPath(goldenPath, "_diff");
    // The results of these writes are not looked at; the mismatch is reported either way.
    GXHostWritePng(made.c_str(), rgb, width, height, rowBytes, &error);
    GXHostWritePng(difference.c_str(), diff.data(), width, height, rowBytes, &error);
    const size_t i = size_t(firstY) * rowBytes + size_t(firstX) * 3;
    return ::testing::AssertionFailure()
           << differing << " pixels differ from " << goldenPath << ", the first at (" << firstX << ", "
           << firstY << "): made " << int(rgb[i]) << " " << int(rgb[i + 1]) << " " << int(rgb[i + 2])
           << ", golden " << int(golden[i]) << " " << int(golden[i + 1]) << " " << int(golden[i + 2])
           << "; see " << made << " and " << difference;
}

::testing::AssertionResult MatchesGoldenImage(const std::string& goldenPath, const GXHostFrameImage& image)
{
    return MatchesGoldenImage(goldenPath, &image.rgb[0][0][0], GX_HOST_EFB_WIDTH, GX_HOST_EFB_HEIGHT);
}
