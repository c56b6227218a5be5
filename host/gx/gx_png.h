// Frames as PNG files through libpng: the writer the host's `--frames-png` runs at every display copy, one
// image for each frame the pipe flips, and a reader that decodes any PNG to 8-bit RGB for comparing images
// pixel for pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width × height 8-bit RGB pixels, rows `rowBytes` apart, as a PNG file. False (with the reason
// in `error`) when the file cannot be made or written.
bool GXHostWritePng(const char* path, const uint8_t* rgb, int width, int height, size_t rowBytes,
                    std::string* error);

// Decodes a PNG file of any colour type and depth into 8-bit RGB rows (alpha dropped). False with the
// reason in `error` for a missing or malformed file.
bool GXHostReadPng(const char* path, std::vector<uint8_t>* rgb, int* width, int* height, std::string* error);

// Makes `dir` (and its parents) the folder of the run's frames and switches the rasteriser on; false when
// the folder cannot be made. From then on every display copy is written as it lands, the first as
// dir/frame_00001.png, then dir/frame_00002.png ...: the module copies a frame to the display only once it
// has flipped it, so the images count the frames flipped, and the video's flips that show no new frame
// (its start-up, the system's screens) write none. The first file that cannot be written is reported; no
// further frames are written.
bool GXHostSetFramesPngFolder(const char* dir);
