// The stored movie container the movie library reads: a header, a frame table and per frame the Y, Cr,
// Cb and A planes each compressed with zlib. All numbers big-endian.
//
//   0  "BVM1"
//   4  u32 file size
//   8  u32 width, 12 u32 height (of the Y and A planes; Cr and Cb are half of each, rounded up)
//  16  u32 frame rate, 20 u32 its divisor (frames per second = rate / divisor)
//  24  u32 frame count
//  28  u32 flags (MOVIE_FLAG_ALPHA: frames hold an A plane)
//  32  frame count x {u32 offset, u32 size}: each frame's bytes
// A frame: u32 compressed sizes of Y, Cr, Cb and A (0 without alpha), then the four streams in order.
#pragma once

#include <cstdint>

constexpr uint8_t MOVIE_MAGIC[4] = {'B', 'V', 'M', '1'};
constexpr uint32_t MOVIE_HEADER_SIZE = 32;
constexpr uint32_t MOVIE_FRAME_ENTRY_SIZE = 8;
constexpr uint32_t MOVIE_FRAME_HEADER_SIZE = 16;
constexpr uint32_t MOVIE_FLAG_ALPHA = 1;

enum MoviePlane
{
    MOVIE_PLANE_Y,
    MOVIE_PLANE_CR,
    MOVIE_PLANE_CB,
    MOVIE_PLANE_A,
    MOVIE_PLANE_COUNT
};

inline uint32_t MoviePlaneWidth(uint32_t width, int plane)
{
    return plane == MOVIE_PLANE_CR || plane == MOVIE_PLANE_CB ? (width + 1) / 2 : width;
}

inline uint32_t MoviePlaneHeight(uint32_t height, int plane)
{
    return plane == MOVIE_PLANE_CR || plane == MOVIE_PLANE_CB ? (height + 1) / 2 : height;
}

// The generated picture of the builder's movies: a sample that names its frame, plane and place, so a
// test can tell which frame a texture holds. Frames count from 0.
inline uint8_t MoviePatternSample(uint32_t frame, int plane, uint32_t x, uint32_t y)
{
    return uint8_t(frame * 16 + uint32_t(plane) * 64 + x / 8 + y / 8 * 3);
}
