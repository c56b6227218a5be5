// PNG files of frames through libpng. libpng reports its errors by a long jump: the functions that call it
// hold nothing with a destructor across those calls, and turn the jump into a returned failure.
#include "host/gx/gx_png.h"

#include "host/gx/gx_raster.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace
{
// The speed and size of a frame's file: the fastest deflate level, rows unfiltered. A frame's flat
// areas are runs of the same pixel, which deflate finds as matches three bytes back as well as it finds
// the sub filter's zeros; filtering only adds a pass over every row (the yard's frames come out smaller
// unfiltered, and are written about a fifth faster).
constexpr int PNG_DEFLATE_LEVEL = 1;

struct PngMessage
{
    char text[160];
};

void OnPngError(png_structp png, png_const_charp message)
{
    auto* m = static_cast<PngMessage*>(png_get_error_ptr(png));
    snprintf(m->text, sizeof(m->text), "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

char g_framesFolder[4096];
bool g_frameWriteFailed; // the first failure is reported; the run goes on without the rest of the frames

} // namespace

bool GXHostWritePng(const char* path, const uint8_t* rgb, int width, int height, size_t rowBytes,
                    std::string* error)
{
    PngMessage message = {};
    FILE* file = fopen(path, "wb");
    if (!file)
    {
        *error = strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_write_struct(&png, nullptr);
        fclose(file);
        *error = "libpng cannot start";
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        *error = message.text;
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, PNG_DEFLATE_LEVEL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb + size_t(y) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    const bool closed = fclose(file) == 0;
    if (!closed)
        *error = strerror(errno);
    return closed;
}

namespace
{
// The part of the reader that libpng may jump out of: plain locals only.
bool ReadPngRows(FILE* file, uint8_t** rows, png_uint_32* width, png_uint_32* height,
                 std::vector<uint8_t>* rgb, PngMessage* message)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        snprintf(message->text, sizeof(message->text), "libpng cannot start");
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    if (*width == 0 || *height == 0 || *width > 16384 || *height > 16384)
        png_error(png, "image size out of range");
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(*width) * 3)
        png_error(png, "unexpected row layout");
    // The rows are sized before any row is read; a jump after this leaves the vector to its owner.
    rgb->resize(size_t(*width) * *height * 3);
    *rows = rgb->data();
    for (png_uint_32 y = 0; y < *height; ++y)
        png_read_row(png, *rows + size_t(y) * *width * 3, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
} // namespace

bool GXHostReadPng(const char* path, std::vector<uint8_t>* rgb, int* width, int* height, std::string* error)
{
    FILE* file = fopen(path, "rb");
    if (!file)
    {
        *error = std::string("cannot open: ") + strerror(errno);
        return false;
    }
    PngMessage message = {};
    uint8_t* rows = nullptr;
    png_uint_32 w = 0, h = 0;
    const bool ok = ReadPngRows(file, &rows, &w, &h, rgb, &message);
    fclose(file);
    if (!ok)
    {
        *error = message.text;
        return false;
    }
    *width = int(w);
    *height = int(h);
    return true;
}

namespace
{
// The frame sink: runs on the thread that reads the pipe, as the copy lands.
void WriteFramePng(const GXHostFrameImage& image, uint32_t frame, void*)
{
    if (g_frameWriteFailed || !g_framesFolder[0])
        return;
    char path[sizeof(g_framesFolder) + 32];
    snprintf(path, sizeof(path), "%s/frame_%05u.png", g_framesFolder, frame);
    std::string error;
    if (!GXHostWritePng(path, &image.rgb[0][0][0], GX_HOST_EFB_WIDTH, GX_HOST_EFB_HEIGHT,
                        sizeof(image.rgb[0]), &error))
    {
        g_frameWriteFailed = true;
        fprintf(stderr, "brandvell: cannot write the frame '%s': %s; no further frames are written\n", path,
                error.c_str());
    }
}
} // namespace

bool GXHostSetFramesPngFolder(const char* dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir, ec) || strlen(dir) >= sizeof(g_framesFolder))
        return false;
    snprintf(g_framesFolder, sizeof(g_framesFolder), "%s", dir);
    g_frameWriteFailed = false;
    GXHostRasterEnable(true);
    GXHostSetFrameSink(WriteFramePng, nullptr);
    return true;
}
