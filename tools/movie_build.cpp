// Writes a movie container: movie_build <out> <width> <height> <rate> <divisor> <frames> [alpha]
#include "tools/movie_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Exits with 2 on a wrong argument count, 1 on a failed write and 0 on success.
int main(int argc, char** argv)
{
    if (argc != 7 && argc != 8)
    {
        fprintf(stderr, "usage: movie_build <out> <width> <height> <rate> <divisor> <frames> [alpha]\n");
        return 2;
    }
    MovieDescription d;
    d.width = uint32_t(strtoul(argv[2], nullptr, 10));
    d.height = uint32_t(strtoul(argv[3], nullptr, 10));
    d.frameRate = uint32_t(strtoul(argv[4], nullptr, 10));
    d.frameRateDiv = uint32_t(strtoul(argv[5], nullptr, 10));
    d.frameCount = uint32_t(strtoul(argv[6], nullptr, 10));
    // Any other seventh argument leaves alpha off.
    d.alpha = argc == 8 && strcmp(argv[7], "alpha") == 0;
    std::vector<uint8_t> bytes = MovieBuild(d);
    FILE* f = fopen(argv[1], "wb");
    // The tests run left to right, so a null file is not written to; fclose counts too, as
    // buffered bytes may not reach the disk until then.
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0)
    {
        fprintf(stderr, "movie_build: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
