// Compares a PNG image with its golden pixel for pixel, after decoding both to 8-bit RGB: two files of the
// same pixels are equal whatever their deflate streams (which may differ between zlib builds). On a
// mismatch it prints one line naming the image, how many pixels differ, the first of them in reading order
// with both colours, and the rectangle the differences span, and writes DIFF_FILE when given: the image's
// pixels dimmed to a quarter, with the differing ones white.
// Exit code 0 when the pixels are the same, 1 when they differ, 2 when either file cannot be read as PNG
// or the two are not the same size.
// Given the image alone, it prints its size and a hash of its decoded pixels ("640x480 <16 hex digits>",
// FNV-1a over the 8-bit RGB rows), which checks can store in place of a golden file.
// With --field PERCENT it finds images that are a field of one colour: each image whose commonest colour
// covers PERCENT or more of its pixels is named with that colour and its share, and the exit code is 1
// when any is (2 when one cannot be read).
// usage: png_compare IMAGE [GOLDEN [DIFF_FILE]]
//        png_compare --field PERCENT IMAGE...
#include "host/gx/gx_png.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

int Fields(double percent, int count, char** images)
{
    int code = 0;
    for (int n = 0; n < count; ++n)
    {
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        std::string error;
        if (!GXHostReadPng(images[n], &pixels, &w, &h, &error))
        {
            printf("%s: cannot be read as PNG: %s\n", images[n], error.c_str());
            code = 2;
            continue;
        }
        std::unordered_map<uint32_t, size_t> counts;
        uint32_t commonest = 0;
        size_t most = 0;
        for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        {
            const uint32_t colour = uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2];
            const size_t seen = ++counts[colour];
            if (seen > most)
            {
                most = seen;
                commonest = colour;
            }
        }
        const double share = pixels.empty() ? 100.0 : 100.0 * double(most) / double(pixels.size() / 3);
        if (share >= percent)
        {
            printf("%s is a field: %u %u %u covers %.1f %% of it\n", images[n], commonest >> 16,
                   commonest >> 8 & 0xFF, commonest & 0xFF, share);
            if (code == 0)
                code = 1;
        }
    }
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--field")
    {
        char* end = nullptr;
        const double percent = std::strtod(argv[2], &end);
        if (end == argv[2] || *end != '\0' || !(percent > 0.0 && percent <= 100.0))
        {
            fprintf(stderr, "%s: --field takes a percentage above 0 and at most 100, not '%s'\n", argv[0], argv[2]);
            return 2;
        }
        return Fields(percent, argc - 3, argv + 3);
    }
    if (argc < 2 || argc > 4)
    {
        fprintf(stderr, "usage: %s IMAGE [GOLDEN [DIFF_FILE]]\n", argv[0]);
        return 2;
    }
    const char* imagePath = argv[1];
    if (argc == 2)
    {
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        std::string error;
        if (!GXHostReadPng(imagePath, &pixels, &w, &h, &error))
        {
            printf("%s: cannot be read as PNG: %s\n", imagePath, error.c_str());
            return 2;
        }
        uint64_t hash = 0xcbf29ce484222325ull;
        for (uint8_t byte : pixels)
            hash = (hash ^ byte) * 0x100000001b3ull;
        printf("%dx%d %016llx\n", w, h, static_cast<unsigned long long>(hash));
        return 0;
    }
    const char* goldenPath = argv[2];
    std::vector<uint8_t> image, golden;
    int width = 0, height = 0, goldenWidth = 0, goldenHeight = 0;
    std::string error;
    if (!GXHostReadPng(imagePath, &image, &width, &height, &error))
    {
        printf("%s: cannot be read as PNG: %s\n", imagePath, error.c_str());
        return 2;
    }
    if (!GXHostReadPng(goldenPath, &golden, &goldenWidth, &goldenHeight, &error))
    {
        printf("%s: the golden %s cannot be read as PNG: %s\n", imagePath, goldenPath, error.c_str());
        return 2;
    }
    if (width != goldenWidth || height != goldenHeight)
    {
        printf("%s is %d x %d, its golden %s %d x %d\n", imagePath, width, height, goldenPath, goldenWidth,
               goldenHeight);
        return 2;
    }

    const size_t rowBytes = size_t(width) * 3;
    std::vector<uint8_t> diff(image.size());
    size_t differing = 0;
    size_t first = 0;
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const size_t i = size_t(y) * rowBytes + size_t(x) * 3;
            if (std::equal(&image[i], &image[i] + 3, &golden[i]))
            {
                for (int c = 0; c < 3; ++c)
                    diff[i + size_t(c)] = uint8_t(image[i + size_t(c)] / 4);
                continue;
            }
            if (differing++ == 0)
                first = i;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            diff[i] = diff[i + 1] = diff[i + 2] = 255;
        }
    if (differing == 0)
        return 0;

    const int firstX = int(first % rowBytes / 3), firstY = int(first / rowBytes);
    printf("%s: %zu pixels differ from %s, the first at (%d, %d): %d %d %d, golden %d %d %d; the "
           "differences span (%d, %d) to (%d, %d)",
           imagePath, differing, goldenPath, firstX, firstY, image[first], image[first + 1], image[first + 2],
           golden[first], golden[first + 1], golden[first + 2], left, top, right, bottom);
    if (argc == 4)
    {
        if (GXHostWritePng(argv[3], diff.data(), width, height, rowBytes, &error))
            printf("; see %s", argv[3]);
        else
            printf("; the difference image %s cannot be written: %s", argv[3], error.c_str());
    }
    printf("\n");
    return 1;
}
