// Movie frames on the pipe: the library decodes straight into the pixels of I8 textures, two small offset
// textures make the pipe fetch those row-ordered samples through indirect texturing, and a frame is drawn
// as one screen quad whose texture stages turn Y, Cr and Cb into colour.
#include "render/r_cinematic.h"

#include "host/gx/gx.h"
#include "host/os/os.h"
#include "render/r_image.h"
#include "render/r_material.h"
#include "render/render.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_state.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_chan.h"
#include "vrx/vrx_tev.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float CINEMATIC_ASPECT = 16.0f / 9.0f; // 1.7777778

// The widest offset texture any frame buffer of the library needs (pitches up to 8,192 samples).
constexpr uint32_t MAX_DESWIZZLE_WIDTH = 1024;
// A band of four sample rows is one row of I8 tiles (8 by 4 texels, 32 bytes), so the offsets
// repeat every four rows and four rows of them serve a plane of any height.
constexpr uint32_t DESWIZZLE_HEIGHT = 4;

// Konst selections of the stages.
constexpr uint32_t TEV_KCSEL_K0 = 0x0C;
constexpr uint32_t TEV_KCSEL_K1 = 0x0D;
constexpr uint32_t TEV_KCSEL_K2 = 0x0E;
constexpr uint32_t TEV_KASEL_K0_A = 0x1C;
constexpr uint32_t TEV_KASEL_K1_A = 0x1D;

// Indirect commands: 8-bit offsets, bias on s, t and u, indirect matrix 0, no wrap.
constexpr uint32_t IND_FORMAT_8 = 0;
constexpr uint32_t IND_BIAS_STU = 7;
constexpr uint32_t IND_MTX_0 = 1;

// Vertex format 6: x, y as floats, colour 0 as RGBA8, coordinates 0 and 1 as s, t floats, all direct.
constexpr int CINEMATIC_VTXFMT = 6;
// These formats add up to 28 bytes a vertex: 8 of position, 4 of colour, 8 for each coordinate
// pair. The loop at the end of RB_DrawBink must send exactly that, in that order, or the pipe
// misreads what follows.
constexpr uint32_t CINEMATIC_VAT_A = (0 | 4 << 1) | (1 << 13 | 5 << 14) | (1 << 21 | 4 << 22);
constexpr uint32_t CINEMATIC_VAT_B = 1 | 4 << 1;
constexpr uint32_t CINEMATIC_VCD_LO = 1 << 9 | 1 << 13;
constexpr uint32_t CINEMATIC_VCD_HI = 1 | 1 << 2;
constexpr uint32_t CINEMATIC_INVTXSPEC = 0x21; // one colour, two texture coordinates
constexpr uint8_t CINEMATIC_DRAW_QUADS = 0x80 | CINEMATIC_VTXFMT;

constexpr unsigned char SAMPLER_PLANE = 0x61;
constexpr unsigned char SAMPLER_OFFSETS = 0x01;

// Rounds up to a multiple of 128: 1,000 gives 1,024, while 1,024 and 0 stay as they are.
uint32_t divisible128(uint32_t size)
{
    return (size + 127) & ~127u;
}

// The result is strictly greater than the value, so 80 gives 128 but 64 would also give 128.
// R_Cinematic_DeswizzleWidth therefore tests for a power of two before calling.
uint32_t nextpow2(uint32_t value)
{
    uint32_t bit = 1;
    while (bit <= value)
        bit <<= 1;
    return bit;
}

// One offset texel covers eight samples. The count is rounded up to 4 because an IA8 tile is four
// texels wide: a pitch of 600 gives 75, then 76.
uint32_t swizz_div(uint32_t pitch)
{
    return (pitch / 8 + 3) & ~3u;
}

// A texture of the given size and format in the texture hunk of the set; false when it does not fit.
bool R_Cinematic_MakeBinkTexture(GfxImage* image, uint32_t width, uint32_t height, int textureSetIndex,
                                 uint32_t* outPitch, uint32_t* outSize, GXTexFmt format, GXTexWrapMode wrap)
{
    uint32_t size = GXGetTexBufferSize(uint16_t(width), uint16_t(height), format, 0, 0);
    // The pixels belong to the set's texture hunk and there is no matching free here; they last
    // until that hunk is reset.
    void* pixels =
        R_Cinematic_HunkAllocFrontAligned(&cinematicGlob.textureSets[textureSetIndex].textureHunk, size);
    // An exhausted hunk answers with all bits set, not null. Leaving at this point keeps the old
    // contents of the image and both outputs untouched.
    if (pixels == reinterpret_cast<void*>(~uintptr_t(0)))
        return false;
    *image = GfxImage{};
    image->mapType = MAPTYPE_2D;
    image->semantic = 3;
    image->category = 7;
    image->width = uint16_t(width);
    image->height = uint16_t(height);
    image->depth = 1;
    image->pixels = static_cast<uint8_t*>(pixels);
    image->cardMemory.platform = int(size);
    image->streamSlot = 65535;
    image->name = "R_Cinematic_MakeBinkTexture";
    gpuTexture& texture = image->texture;
    texture.Width = uint16_t(width);
    texture.Height = uint16_t(height);
    texture.TexelFormat = uint8_t(format);
    texture.Levels = 1;
    texture.Data = pixels;
    GXInitTexObj(&texture.texObj, pixels, uint16_t(width), uint16_t(height), format, wrap, wrap, 0);
    // Nearest filtering matters: texels that are neighbours in the tiled texture are not
    // neighbours in the picture, and neither samples nor offsets may be blended with them.
    GXInitTexObjLOD(&texture.texObj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, 0, 0, GX_ANISO_1);
    if (outPitch)
        *outPitch = width;
    if (outSize)
        *outSize = size;
    return true;
}

bool MakePlane(GfxImage* image, BINKPLANE* plane, uint32_t width, uint32_t height, int set)
{
    uint32_t pitch = 0;
    if (!R_Cinematic_MakeBinkTexture(image, width, height, set, &pitch, nullptr, GX_TF_I8, GX_CLAMP))
        return false;
    // The plane borrows the texture's own pixels, so decoding needs no copy. I8 takes one byte a
    // sample, which is why the texture's width serves directly as the pitch.
    plane->Allocate = 0;
    plane->Buffer = image->pixels;
    plane->BufferPitch = pitch;
    return true;
}

void PutF32(float value)
{
    GXWGPipeF32(value);
}
} // namespace

uint32_t R_Cinematic_DeswizzleWidth(uint32_t pitch)
{
    uint32_t width = swizz_div(pitch);
    // A nonzero AND means more than one bit is set. Pitch 640 gives 80, which becomes 128; pitch
    // 512 gives 64, which is kept.
    if (width & (width - 1))
        width = nextpow2(width);
    return width;
}

// Rows written one after another are read by the pipe as 32-byte tiles. The eight-sample run at
// column c, row r is number k = r * columns + c in memory, so it sits in tile k / 4 at tile row k
// % 4. Each entry holds the distance from where the pipe would look to where the run really is.
// The pitch must be a multiple of 8 for the runs to line up.
void fill_offset_buffer(uint8_t* buffer, uint32_t width, uint32_t pitch)
{
    uint32_t columns = pitch / 8;
    uint32_t k = 0;
    for (uint32_t r = 0; r < DESWIZZLE_HEIGHT; ++r)
        for (uint32_t c = 0; c < columns; ++c, ++k)
        {
            uint8_t* entry = buffer + (size_t(r) * width + c) * 2;
            // For pitch 640, run (r 1, c 0) has k = 80 and lies in tile 20, row 0, so it stores
            // 148 and 127. The subtraction may wrap below zero, but adding 128 brings it back: r
            // 0, c 79 gives 19 - 79 + 128 = 68. The pipe's bias takes the 128 off again.
            entry[0] = uint8_t(k / 4 - c + 128);
            entry[1] = uint8_t(k % 4 - r + 128);
        }
}

// Puts rows into the pipe's tile order: each 32-byte tile takes eight bytes from each of four
// successive rows. The row must be a multiple of 8 bytes and the height a multiple of 4, otherwise
// the copies run past the source.
void swizzle_offsets(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height,
                     uint32_t bytesPerTexel)
{
    uint32_t rowBytes = width * bytesPerTexel;
    for (uint32_t band = 0; band < height; band += 4)
        for (uint32_t chunk = 0; chunk < rowBytes; chunk += 8)
            for (uint32_t r = 0; r < 4; ++r)
            {
                memcpy(dst, src + size_t(band + r) * rowBytes + chunk, 8);
                dst += 8;
            }
}

bool R_Cinematic_MakeBinkDeswizzleTexture(GfxImage* image, uint32_t& width, uint32_t& height,
                                          uint32_t sourceWidth)
{
    // Width and height are written even when the function then fails; RB_DrawBink later divides by
    // them.
    width = R_Cinematic_DeswizzleWidth(sourceWidth);
    height = DESWIZZLE_HEIGHT;
    // This test also guards the fixed-size local array below, so it has to come before the fill.
    if (width > MAX_DESWIZZLE_WIDTH)
        return false;
    uint32_t size = 0;
    // Repeat wrapping lets the four rows of offsets recur all the way down the picture.
    if (!R_Cinematic_MakeBinkTexture(image, width, height, cinematicGlob.activeTextureSet, nullptr, &size,
                                     GX_TF_IA8, GX_REPEAT))
        return false;
    // Zeroed first because the fill leaves the padding columns alone: with pitch 640, columns 80
    // to 127 of each row.
    uint8_t offsets[MAX_DESWIZZLE_WIDTH * DESWIZZLE_HEIGHT * 2] = {};
    fill_offset_buffer(offsets, width, sourceWidth);
    swizzle_offsets(image->pixels, offsets, width, height, 2);
    // The processor wrote the offsets through its cache, while the pipe reads main memory; without
    // the flush it could fetch stale offsets.
    DCFlushRange(image->pixels, divisible128(size));
    return true;
}

// Needs the buffer sizes in bink_buffers to be set beforehand. The planes of both frames are
// pointed at the active texture set, so a call for the other set redirects the decoder. A failure
// midway leaves the earlier allocations in the hunk and the earlier planes assigned. Alpha planes
// take their space whether or not the movie uses alpha.
bool R_Cinematic_InitBinkTextures()
{
    int set = cinematicGlob.activeTextureSet;
    CinematicTextureSet& textures = cinematicGlob.textureSets[set];
    BINKTEXTURESET& binkSet = cinematicGlob.binkTextureSet;
    BINKFRAMEBUFFERS& buffers = binkSet.bink_buffers;
    for (int i = 0; i < 2; ++i)
    {
        BINKFRAMEPLANESET& planes = buffers.Frames[i];
        if (!MakePlane(&textures.imageY[i], &planes.YPlane, buffers.YABufferWidth, buffers.YABufferHeight,
                       set) ||
            !MakePlane(&textures.imageA[i], &planes.APlane, buffers.YABufferWidth, buffers.YABufferHeight,
                       set) ||
            !MakePlane(&textures.imageCr[i], &planes.cRPlane, buffers.cRcBBufferWidth,
                       buffers.cRcBBufferHeight, set) ||
            !MakePlane(&textures.imageCb[i], &planes.cBPlane, buffers.cRcBBufferWidth,
                       buffers.cRcBBufferHeight, set))
            return false;
    }
    return R_Cinematic_MakeBinkDeswizzleTexture(&textures.imageYAdeswizzle, binkSet.YAdeswizzle_width,
                                                binkSet.YAdeswizzle_height, buffers.YABufferWidth) &&
           R_Cinematic_MakeBinkDeswizzleTexture(&textures.imageCRcBdeswizzle, binkSet.cRcBdeswizzle_width,
                                                binkSet.cRcBdeswizzle_height, buffers.cRcBBufferWidth);
}

// Queues the movie quad, centred on the display. A window of 16:9 or wider gets it stretched over
// the whole display, without side bars.
void R_Cinematic_DrawStretchPic_Letterboxed(int)
{
    static const float colorWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const float colorBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float width = float(vidConfig.displayWidth);
    float height = float(vidConfig.displayHeight);
    float aspect = vidConfig.aspectRatioWindow;
    float pictureWidth = width;
    float pictureHalfHeight = height * 0.5f;
    if (aspect < CINEMATIC_ASPECT)
    {
        // A 640 by 480 display with a 4:3 window gives a width of 853.3 starting at x = -106.7, so
        // both sides of the picture fall off the screen.
        if (cinematicGlob.playbackFlags & CINEMATIC_FLAG_WIDEN)
            pictureWidth = width * CINEMATIC_ASPECT / aspect;
        else
        {
            // The same display gives a half height of 180 and bars of 60, leaving the picture 360
            // lines from y = 60.
            pictureHalfHeight = height * 0.5f * aspect / CINEMATIC_ASPECT;
            float bar = height * 0.5f - pictureHalfHeight;
            R_AddCmdDrawStretchPic(0.0f, 0.0f, width, bar, 0.0f, 0.0f, 1.0f, 1.0f, colorBlack,
                                   rgm.whiteMaterial);
            R_AddCmdDrawStretchPic(0.0f, height - bar, width, bar, 0.0f, 0.0f, 1.0f, 1.0f, colorBlack,
                                   rgm.whiteMaterial);
        }
    }
    R_AddCmdDrawStretchPic(width * 0.5f - pictureWidth * 0.5f, height * 0.5f - pictureHalfHeight,
                           pictureWidth, 2.0f * pictureHalfHeight, 0.0f, 0.0f, 1.0f, 1.0f, colorWhite,
                           rgm.cinematicMaterial);
}

// The material, the source coordinates and the colour matter only to the fallback for a black Y
// image; the movie path uses its own stages, full-range coordinates and white vertices.
void RB_DrawBink(const Material* material, float x, float y, float w, float h, float s0, float t0, float s1,
                 float t1, unsigned int color)
{
    static bool built;
    static Mat43 indirectMatrix, identityMatrix, swizzleYA, swizzleCrCb;
    if (!built)
    {
        indirectMatrix = Mat43{};
        // With the scale exponent of 4 passed below, 0.5 becomes 8 and 0.0625 becomes 1: one unit
        // of offset moves a whole tile across or a single row down.
        indirectMatrix.x[0] = 0.5f;
        indirectMatrix.y[1] = 0.0625f;
        identityMatrix = Mat43{};
        identityMatrix.x[0] = 1.0f;
        identityMatrix.y[1] = 1.0f;
        // Cleared once; the two scale entries of each are rewritten on every draw, since the
        // buffer sizes can differ between movies.
        swizzleYA = Mat43{};
        swizzleCrCb = Mat43{};
        built = true;
    }
    GfxImage** images = gfxCmdBufInput.codeImages;
    if (images[TEXTURE_SRC_CODE_CINEMATIC_Y] == rgi.blackImage)
    {
        RB_DrawStretchPic(material, x, y, w, h, s0, t0, s1, t1, color, GFX_PRIM_STATS_CODE);
        return;
    }
    Init2DQuadRender();
    vrxClearGP();

    SetCPReg(CP_VAT_A + CINEMATIC_VTXFMT, CINEMATIC_VAT_A);
    SetCPReg(CP_VAT_B + CINEMATIC_VTXFMT, CINEMATIC_VAT_B);
    SetCPReg(CP_VAT_C + CINEMATIC_VTXFMT, 0);
    SetCPReg(CP_VCD_LO, CINEMATIC_VCD_LO);
    SetCPReg(CP_VCD_HI, CINEMATIC_VCD_HI);
    SetXFReg(XF_INVTXSPEC, CINEMATIC_INVTXSPEC);

    // The 2-D quad batch draws with the global pair of state records.
    GfxCmdBufContext context = gfxCmdBufContext;
    // The slot numbers given here are the texture maps named again below: 1 and 2 by the indirect
    // stages, 0, 3 and 4 by the colour stages. Change them together.
    R_SetSampler(context, 0, SAMPLER_PLANE, images[TEXTURE_SRC_CODE_CINEMATIC_Y]);
    R_SetSampler(context, 1, SAMPLER_OFFSETS, images[TEXTURE_SRC_CODE_CINEMATIC_YA_DESWIZZLE]);
    R_SetSampler(context, 2, SAMPLER_OFFSETS, images[TEXTURE_SRC_CODE_CINEMATIC_CRCB_DESWIZZLE]);
    R_SetSampler(context, 3, SAMPLER_PLANE, images[TEXTURE_SRC_CODE_CINEMATIC_CR]);
    R_SetSampler(context, 4, SAMPLER_PLANE, images[TEXTURE_SRC_CODE_CINEMATIC_CB]);

    vrxSetNumChans(1);
    // The bias and the constants form the conversion. Red is Y + 1.6 Cr - 204, blue is Y + 2 Cb -
    // 256, green is Y - 0.39 Cb - 0.82 Cr + 154. With Cr and Cb at 128 all three come out at about
    // Y, a grey.
    vrxSetTevColorS10(VRX_TEVCHAN_REG0, GXColorS10{-102, 0, -128, 154});
    vrxSetTevKColor(0, GXColor{0, 0, 255, 100});
    vrxSetTevKColor(1, GXColor{204, 0, 0, 208});
    vrxSetTevKColor(2, GXColor{255, 0, 255, 128});
    vrxSetIndirectMtxScale(IND_MTX_0, indirectMatrix, 4);

    const BINKTEXTURESET& binkSet = cinematicGlob.binkTextureSet;
    const BINKFRAMEBUFFERS& buffers = binkSet.bink_buffers;
    // One offset texel must span eight samples across and one row down. A 640-wide plane with a
    // 128-wide offset texture scales s by 80 / 128 = 0.625, which stops short of the padding; a
    // height of 480 scales t by 120, hence 120 repeats.
    swizzleYA.x[0] = float(buffers.YABufferWidth / 8) / float(binkSet.YAdeswizzle_width);
    swizzleYA.y[1] = float(buffers.YABufferHeight) / float(binkSet.YAdeswizzle_height);
    swizzleCrCb.x[0] = float(buffers.cRcBBufferWidth / 8) / float(binkSet.cRcBdeswizzle_width);
    swizzleCrCb.y[1] = float(buffers.cRcBBufferHeight) / float(binkSet.cRcBdeswizzle_height);

    uint32_t identity = vrxLoadTexMatrix2x4(identityMatrix);
    uint32_t coord0 = vrxSetTexCoord2x4(GX_TG_TEX0, identity);
    uint32_t coordYA = vrxSetTexCoord2x4(GX_TG_TEX0, vrxLoadTexMatrix2x4(swizzleYA));
    uint32_t coordCrCb = vrxSetTexCoord2x4(GX_TG_TEX0, vrxLoadTexMatrix2x4(swizzleCrCb));
    uint32_t coord3 = vrxSetTexCoord2x4(GX_TG_TEX0 + 1, identity);
    uint32_t indYA = vrxSetIndirectStage(1, coordYA);
    uint32_t indCrCb = vrxSetIndirectStage(2, coordCrCb);

    // Stages 0 to 2 build red and blue in the colour lanes and green in the alpha lane.
    vrxBeginTevStage();
    vrxTevIndirect(indCrCb, IND_FORMAT_8, IND_BIAS_STU, IND_MTX_0, 0, 0, 0, 0, 0);
    vrxSelectTex(4, coord0, VRX_COLOR_NULL);
    vrxTevColorIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_C0);
    // Clamping stays off in this stage and the next because the partial sums go negative: red
    // starts from -102.
    vrxTevColorOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 0, GX_TEVPREV);
    vrxTevAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_A0);
    vrxTevAlphaOp(GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 0, GX_TEVPREV);
    vrxSelectColorKonst(TEV_KCSEL_K0);
    vrxSelectAlphaKonst(TEV_KASEL_K0_A);
    vrxEndTevStage();

    vrxBeginTevStage();
    vrxTevIndirect(indCrCb, IND_FORMAT_8, IND_BIAS_STU, IND_MTX_0, 0, 0, 0, 0, 0);
    vrxSelectTex(3, coord0, VRX_COLOR_NULL);
    vrxTevColorIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV);
    // Doubling brings the constants into range: red's 204 / 255 = 0.8 becomes 1.6, its bias -204,
    // and blue's factor becomes 2. Green in the alpha lane is not doubled.
    vrxTevColorOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, 0, GX_TEVPREV);
    vrxTevAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_APREV);
    vrxTevAlphaOp(GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 0, GX_TEVPREV);
    vrxSelectColorKonst(TEV_KCSEL_K1);
    vrxSelectAlphaKonst(TEV_KASEL_K1_A);
    vrxEndTevStage();

    vrxBeginTevStage();
    vrxTevIndirect(indYA, IND_FORMAT_8, IND_BIAS_STU, IND_MTX_0, 0, 0, 0, 0, 0);
    vrxSelectTex(0, coord3, VRX_COLOR_NULL);
    vrxTevColorIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_CPREV);
    // Adding Y completes the sums, and both lanes are clamped to 0 to 255 here. The last stage
    // reads them through inputs that take only eight bits, so an unclamped value would wrap.
    vrxTevColorOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    vrxTevAlphaIn(GX_CA_TEXA, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    vrxTevAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    vrxEndTevStage();

    // Red and blue from the colour, green from the alpha (K2 picks per channel), alpha from the vertex.
    vrxBeginTevStage();
    vrxSelectTex(255, 0, VRX_COLOR0A0);
    // K2 is 255 in red and blue, which selects the previous colour, and 0 in green, which selects
    // the previous alpha.
    vrxTevColorIn(GX_CC_APREV, GX_CC_CPREV, GX_CC_KONST, GX_CC_ZERO);
    vrxTevColorOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    vrxTevAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    vrxTevAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV);
    vrxSelectColorKonst(TEV_KCSEL_K2);
    vrxEndTevStage();

    vrxPushTevState();
    // State has to reach the pipe ahead of the vertices that depend on it.
    GPCache.Flush();

    // Format 6 declares its positions as floats: they go as floats of their integer values.
    int x0 = int(x), y0 = int(y), wi = int(w), hi = int(h);
    int x1 = x0 + wi, y1 = y0 + hi;
    // Source samples per screen pixel, in 32nds. Rounding down makes every pixel step a whole
    // number of 32nds: a 640 buffer over 853 pixels gives 24.009, so the step is 24 / 32 and S is
    // 0.9996. Width and height must not truncate to zero, as both are divisors.
    float sPrime = float(buffers.YABufferWidth * 32) / float(wi);
    float tPrime = float(buffers.YABufferHeight * 32) / float(hi);
    float S = floorf(sPrime) / sPrime;
    float T = floorf(tPrime) / tPrime;
    const float corners[4][4] = {{float(x0), float(y0), 0.0f, 0.0f},
                                 {float(x1), float(y0), S, 0.0f},
                                 {float(x1), float(y1), S, T},
                                 {float(x0), float(y1), 0.0f, T}};
    GXWGPipeU8(CINEMATIC_DRAW_QUADS);
    GXWGPipeU16(4);
    for (const float* v : corners)
    {
        PutF32(v[0]);
        PutF32(v[1]);
        // White with full alpha; the last stage takes the quad's alpha from here, so the movie is
        // drawn opaque.
        GXWGPipeU32(0xFFFFFFFFu);
        PutF32(v[2]);
        PutF32(v[3]);
        // The same pair goes out twice, for the two coordinates the vertex format declares: chroma
        // is looked up through the first, luma through the second.
        PutF32(v[2]);
        PutF32(v[3]);
    }
    Finish2DQuadRender();
}
