// Writes the high-mip file of a streamed image below a disc folder: of one colour, or of a made pattern
// of that colour (tools/texture_synth.h) with each level the mean of the one above.
// Usage: highmip_build <disc folder> <image name> <width> <height> <rgb565|rgb5a3|rgba8|cmpr> <levels>
//                      <r> <g> <b> [<pattern>]
#include "tools/gx_texels.h"
#include "tools/highmip_writer.h"
#include "tools/texture_synth.h"

#include "host/gx/gx.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Fills a HighMipImage from the arguments, makes its texels either by GxTexels_Chain (with a
// pattern) or by HighMip_FlatTexels (without), and hands both to HighMip_Build, so the two ways
// differ only in the texels. Each failure it tests for prints a message and returns 1.
int main(int argc, char** argv)
{
    // The program's own name counts too: 10 is a flat colour, 11 adds the pattern.
    if (argc != 10 && argc != 11)
    {
        std::fprintf(stderr,
                     "usage: highmip_build <disc> <name> <width> <height> <format> <levels> <r> <g> <b> "
                     "[<pattern>]\n");
        return 1;
    }
    HighMipImage image;
    image.width = uint16_t(std::atoi(argv[3]));
    image.height = uint16_t(std::atoi(argv[4]));
    std::string format = argv[5];
    if (format == "rgb565")
        image.format = GX_TF_RGB565;
    else if (format == "rgb5a3")
        image.format = GX_TF_RGB5A3;
    else if (format == "rgba8")
        image.format = GX_TF_RGBA8;
    else if (format == "cmpr")
        image.format = GX_TF_CMPR;
    else
    {
        std::fprintf(stderr, "highmip_build: unknown format %s\n", argv[5]);
        return 1;
    }
    image.levels = uint8_t(std::atoi(argv[6]));
    const uint8_t rgb[3] = {uint8_t(std::atoi(argv[7])), uint8_t(std::atoi(argv[8])),
                            uint8_t(std::atoi(argv[9]))};
    std::vector<uint8_t> texels;
    if (argc == 11)
    {
        // An unknown pattern and a side outside 1 to 1024 end in the same message.
        TexturePattern pattern;
        if (!TextureSynth_PatternOf(argv[10], &pattern) || image.width < 1 || image.height < 1 ||
            image.width > 1024 || image.height > 1024)
        {
            std::fprintf(stderr, "highmip_build: no pattern %s of that size\n", argv[10]);
            return 1;
        }
        // The pattern takes its colour as fractions, so 255 becomes 1.0 and 51 becomes 0.2.
        const std::array<float, 3> colour = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
        int made = 0;
        texels = GxTexels_Chain(TextureSynth_Picture(pattern, image.width, image.height, colour),
                                image.format, image.levels, &made);
        // The record stores image.levels, so a chain of another length would not match it. Asking
        // for 0 levels is refused here too: the chain then writes every level, and made is at
        // least 1.
        if (made != image.levels)
        {
            std::fprintf(stderr, "highmip_build: %s has %d levels, not %d\n", argv[2], made,
                         int(image.levels));
            return 1;
        }
    }
    else
        texels = HighMip_FlatTexels(image, rgb[0], rgb[1], rgb[2]);
    std::vector<uint8_t> file = HighMip_Build(image, texels);
    std::filesystem::path out = std::filesystem::path(argv[1]) / HighMip_Path(argv[2]);
    // Opening a stream does not create folders, so the numbered one must exist first.
    std::filesystem::create_directories(out.parent_path());
    std::ofstream stream(out, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // A failed open leaves the stream failed and the write does nothing, so this one test covers
    // both.
    if (!stream)
    {
        std::fprintf(stderr, "highmip_build: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
