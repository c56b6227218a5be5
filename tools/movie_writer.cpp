/*
 * Builds a movie container in memory: a header, a table with one entry per frame, then the frames,
 * each holding its planes' packed sizes and the zlib-packed planes. MovieBuild sizes the header
 * and table first, appends the frames and goes back to fill in each entry once the frame's end is
 * known. PutBE32 overwrites bytes that already exist, so room has to be made before a number is
 * stored.
 */
#include "tools/movie_writer.h"

#include "host/movie/movie_format.h"

#include <zlib.h>

#include <stdexcept>

namespace
{
void PutBE32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = uint8_t(value >> 24);
    out[at + 1] = uint8_t(value >> 16);
    out[at + 2] = uint8_t(value >> 8);
    out[at + 3] = uint8_t(value);
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& plane)
{
    // The bound is the largest size zlib can need; size goes in as the capacity and comes back as
    // the packed length.
    uLongf size = compressBound(uLong(plane.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, plane.data(), uLong(plane.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("a movie plane did not compress");
    packed.resize(size);
    return packed;
}
} // namespace

std::vector<uint8_t> MovieBuild(const MovieDescription& d)
{
    std::vector<uint8_t> out(MOVIE_HEADER_SIZE + size_t(d.frameCount) * MOVIE_FRAME_ENTRY_SIZE);
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = MOVIE_MAGIC[i];
    PutBE32(out, 8, d.width);
    PutBE32(out, 12, d.height);
    PutBE32(out, 16, d.frameRate);
    PutBE32(out, 20, d.frameRateDiv);
    PutBE32(out, 24, d.frameCount);
    PutBE32(out, 28, d.alpha ? MOVIE_FLAG_ALPHA : 0);
    for (uint32_t frame = 0; frame < d.frameCount; ++frame)
    {
        size_t start = out.size();
        out.resize(start + MOVIE_FRAME_HEADER_SIZE);
        for (int plane = 0; plane < MOVIE_PLANE_COUNT; ++plane)
        {
            // The left-out plane's size stays 0, as resize filled the frame header with zeros.
            if (plane == MOVIE_PLANE_A && !d.alpha)
                continue;
            uint32_t width = MoviePlaneWidth(d.width, plane), height = MoviePlaneHeight(d.height, plane);
            std::vector<uint8_t> samples(size_t(width) * height);
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    samples[size_t(y) * width + x] = MoviePatternSample(frame, plane, x, y);
            std::vector<uint8_t> packed = Compress(samples);
            PutBE32(out, start + size_t(plane) * 4, uint32_t(packed.size()));
            out.insert(out.end(), packed.begin(), packed.end());
        }
        size_t entry = MOVIE_HEADER_SIZE + size_t(frame) * MOVIE_FRAME_ENTRY_SIZE;
        PutBE32(out, entry, uint32_t(start));
        PutBE32(out, entry + 4, uint32_t(out.size() - start));
    }
    // Whole 32-bit words: a movie kept as a raw file of a zone is byte-swapped a word at a time.
    out.resize((out.size() + 3) & ~size_t(3));
    // Stored after the padding so that it counts it: 4097 bytes become 4100.
    PutBE32(out, 4, uint32_t(out.size()));
    return out;
}
