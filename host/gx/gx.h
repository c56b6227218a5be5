// The graphics pipe as the graphics library and the renderer call it: the write-gather port into the
// command FIFO, FIFO objects and pointers, draw sync, breakpoints, status and metrics, immediate loads,
// texture, lookup-table and light objects, and the few settings that do not pass through the library's
// register shadow. A recording stand-in stands behind it: it keeps the FIFO ring the CPU writes into,
// decodes what reaches it with a modelled GPU, and keeps the decoded state (gx_control.h) for tests.
#pragma once

#include "host/os/os.h"

#include <cstdint>

typedef uint8_t GXBool;

// A texel format comes from a stored byte and may name none of these: with a fixed underlying type every
// such value is still a value of the type, handed on as the number it is.
typedef enum _GXTexFmt : uint32_t
{
    GX_TF_I4 = 0,
    GX_TF_I8 = 1,
    GX_TF_IA4 = 2,
    GX_TF_IA8 = 3,
    GX_TF_RGB565 = 4,
    GX_TF_RGB5A3 = 5,
    GX_TF_RGBA8 = 6,
    GX_TF_C4 = 8,
    GX_TF_C8 = 9,
    GX_TF_C14X2 = 10,
    GX_TF_CMPR = 14,
    GX_TF_A8 = 39,
    // Copy formats of a frame-buffer-to-texture copy: the red channel as 8-bit texels.
    GX_CTF_R8 = 0x28,
} GXTexFmt;

typedef enum _GXTexWrapMode
{
    GX_CLAMP = 0,
    GX_REPEAT = 1,
    GX_MIRROR = 2,
} GXTexWrapMode;

typedef enum _GXTexFilter
{
    GX_NEAR = 0,
    GX_LINEAR = 1,
    GX_NEAR_MIP_NEAR = 2,
    GX_LIN_MIP_NEAR = 3,
    GX_NEAR_MIP_LIN = 4,
    GX_LIN_MIP_LIN = 5,
} GXTexFilter;

typedef enum _GXAnisotropy
{
    GX_ANISO_1 = 0,
    GX_ANISO_2 = 1,
    GX_ANISO_4 = 2,
} GXAnisotropy;

typedef enum _GXTlutFmt
{
    GX_TL_IA8 = 0,
    GX_TL_RGB565 = 1,
    GX_TL_RGB5A3 = 2,
} GXTlutFmt;

typedef enum _GXTexMapID : uint32_t
{
    GX_TEXMAP0 = 0,
    GX_TEXMAP7 = 7,
    GX_MAX_TEXMAP = 8,
    GX_TEXMAP_NULL = 0xFF,
} GXTexMapID;

typedef enum _GXTexCoordID : uint32_t
{
    GX_TEXCOORD0 = 0,
    GX_TEXCOORD7 = 7,
    GX_MAX_TEXCOORD = 8,
    GX_TEXCOORD_NULL = 0xFF,
} GXTexCoordID;

// The TEV's colour registers: the output register and the three colour registers.
typedef enum _GXTevRegID : uint32_t
{
    GX_TEVPREV = 0,
    GX_TEVREG0 = 1,
    GX_TEVREG1 = 2,
    GX_TEVREG2 = 3,
} GXTevRegID;

typedef enum _GXTexMtxType : uint32_t
{
    GX_MTX3x4 = 0,
    GX_MTX2x4 = 1,
} GXTexMtxType;

// Hardware lights, one bit each.
typedef enum _GXLightID : uint32_t
{
    GX_LIGHT_NULL = 0,
    GX_LIGHT0 = 0x01,
    GX_LIGHT1 = 0x02,
    GX_LIGHT2 = 0x04,
    GX_LIGHT3 = 0x08,
    GX_LIGHT4 = 0x10,
    GX_LIGHT5 = 0x20,
    GX_LIGHT6 = 0x40,
    GX_LIGHT7 = 0x80,
} GXLightID;

typedef enum _GXDistAttnFn : uint32_t
{
    GX_DA_OFF = 0,
    GX_DA_GENTLE = 1,
    GX_DA_MEDIUM = 2,
    GX_DA_STEEP = 3,
} GXDistAttnFn;

typedef enum _GXClipMode : uint32_t
{
    GX_CLIP_ENABLE = 0,
    GX_CLIP_DISABLE = 1,
} GXClipMode;

typedef enum _GXPixelFmt : uint32_t
{
    GX_PF_RGB8_Z24 = 0,
    GX_PF_RGBA6_Z24 = 1,
    GX_PF_RGB565_Z16 = 2,
} GXPixelFmt;

typedef enum _GXZFmt16 : uint32_t
{
    GX_ZC_LINEAR = 0,
} GXZFmt16;

// A colour of four signed 10-bit components.
struct GXColorS10
{
    int16_t r, g, b, a;
};

// Which calls have set up an object (bits of initFlags).
constexpr uint8_t GX_TEXOBJ_INIT = 0x1;
constexpr uint8_t GX_TEXOBJ_INIT_CI = 0x2;
constexpr uint8_t GX_TEXOBJ_LOD = 0x4;
constexpr uint8_t GX_TEXOBJ_DATA = 0x8;

struct GXTexObj
{
    void* image;
    uint16_t width;
    uint16_t height;
    uint8_t format; // GXTexFmt
    uint8_t wrapS;  // GXTexWrapMode
    uint8_t wrapT;
    uint8_t mipmap;
    uint8_t minFilt; // GXTexFilter
    uint8_t magFilt;
    uint8_t biasClamp;
    uint8_t doEdgeLod;
    uint8_t maxAniso; // GXAnisotropy
    uint8_t initFlags;
    uint32_t tlutName;
    float minLod;
    float maxLod;
    float lodBias;
};

struct GXTlutObj
{
    void* lut;
    uint32_t format; // GXTlutFmt
    uint16_t numEntries;
};

// A hardware light as its set-up calls leave it.
struct GXLightObj
{
    GXColor color;
    float a[3]; // angle attenuation coefficients
    float k[3]; // distance attenuation coefficients
    float pos[3];
    float dir[3];
};

// A FIFO in memory: its bounds, watermarks and pointers as last read from the pipe or set by the caller.
struct GXFifoObj
{
    uint8_t* base;
    uint8_t* end; // one past the last byte
    uint32_t size;
    uint32_t hiWatermark; // bytes pending above which the pipe reports over-high; 0: none
    uint32_t loWatermark; // bytes pending below which it reports under-low
    uint8_t* readPtr;     // where the GPU reads next
    uint8_t* writePtr;    // where the CPU writes next
    uint32_t count;       // bytes written and not yet read
};

// The video mode record (the loader's render mode).
typedef struct _GXRenderModeObj
{
    uint32_t viTVmode;
    uint16_t fbWidth;
    uint16_t efbHeight;
    uint16_t xfbHeight;
    uint16_t viXOrigin;
    uint16_t viYOrigin;
    uint16_t viWidth;
    uint16_t viHeight;
    uint32_t xFBmode;
    uint8_t field_rendering;
    uint8_t aa;
    uint8_t sample_pattern[12][2];
    uint8_t vfilter[7];
} GXRenderModeObj;

typedef void (*GXDrawSyncCallback)(uint16_t token);

// ---- texture and lookup-table objects --------------------------------------------------------------

void GXInitTexObj(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, uint8_t mipmap);
void GXInitTexObjCI(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, uint8_t mipmap, uint32_t tlutName);
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt, float minLod, float maxLod,
                     float lodBias, uint8_t biasClamp, uint8_t doEdgeLod, GXAnisotropy maxAniso);
void GXInitTexObjData(GXTexObj* obj, void* image);
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT);
void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt);
void GXInitTexObjTlut(GXTexObj* obj, uint32_t tlutName);
void GXInitTlutObj(GXTlutObj* obj, void* lut, GXTlutFmt format, uint16_t numEntries);
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map);
// tlutName 0-19: the sixteen small tables and the four large ones.
void GXLoadTlut(const GXTlutObj* obj, uint32_t tlutName);
void GXInvalidateTexAll();

// Bytes of texture memory a texture takes: 32-byte tiles of 8 × 8 texels (I4, CMPR), 8 × 4 (I8, IA4, C8,
// A8) or 4 × 4 (all others; RGBA8 tiles hold 64 bytes); with mip maps, the levels down to maxLod levels.
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap, uint8_t maxLod);

// ---- lights ----------------------------------------------------------------------------------------

void GXInitLightColor(GXLightObj* obj, GXColor color);
void GXInitLightPos(GXLightObj* obj, float x, float y, float z);
void GXInitLightDir(GXLightObj* obj, float nx, float ny, float nz);
void GXInitLightAttn(GXLightObj* obj, float a0, float a1, float a2, float k0, float k1, float k2);
void GXInitLightAttnA(GXLightObj* obj, float a0, float a1, float a2);
void GXInitLightAttnK(GXLightObj* obj, float k0, float k1, float k2);
// Distance attenuation that leaves refBrightness of the light at refDistance; GX_DA_OFF, a distance
// not above 0 or a brightness outside (0, 1) turn distance attenuation off.
void GXInitLightDistAttn(GXLightObj* obj, float refDistance, float refBrightness, GXDistAttnFn fn);
void GXLoadLightObjImm(const GXLightObj* obj, GXLightID light);

// ---- the FIFO and its write-gather port ------------------------------------------------------------

// Makes [base, base + size) the CPU's and the GPU's FIFO, both pointers at its start, no breakpoint, and
// returns the pipe's object for it. The memory becomes GPU-visible if it was not.
GXFifoObj* GXInit(void* base, uint32_t size);
void GXInitFifoBase(GXFifoObj* fifo, void* base, uint32_t size);
void GXInitFifoLimits(GXFifoObj* fifo, uint32_t hiWatermark, uint32_t loWatermark);
void GXSetCPUFifo(GXFifoObj* fifo);
void GXSetGPFifo(GXFifoObj* fifo);
void GXGetCPUFifo(GXFifoObj* fifo);
void GXGetGPFifo(GXFifoObj* fifo);
void GXGetFifoPtrs(GXFifoObj* fifo, void** readPtr, void** writePtr);

// Big-endian stores appended at the CPU's write pointer. They reach the GPU at the next flush.
void GXWGPipeU8(uint8_t value);
void GXWGPipeU16(uint16_t value);
void GXWGPipeU32(uint32_t value);
void GXWGPipeF32(float value);
// Everything written so far leaves the gather buffer for the GPU.
void GXResetWriteGatherPipe();
void GXFlush();

// ---- draw sync, breakpoints, status ----------------------------------------------------------------

// Runs, in interrupt context, for every draw-done-with-interrupt token the GPU passes. Returns the
// previous callback.
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback);
uint16_t GXReadDrawSync(); // the last draw-done token the GPU passed
void GXDrawDone();         // returns once the GPU has read everything written (or cannot read on)
// The GPU stops reading the FIFO when it reaches this FIFO address, until moved or disabled.
void GXEnableBreakPt(void* breakPtr);
void GXDisableBreakPt();
void GXGetGPStatus(GXBool* overhi, GXBool* underlow, GXBool* readIdle, GXBool* cmdIdle, GXBool* brkpt);
void GXReadXfRasMetric(uint32_t* xfWaitIn, uint32_t* xfWaitOut, uint32_t* rasBusy, uint32_t* clocks);
// Drops what the GPU has not read yet and resets it out of a hang or a fault.
void GXAbortFrame();

// ---- immediate loads and settings ------------------------------------------------------------------

// Position matrix `id` (a row of matrix memory), normal matrix `id` (its 3 × 3 part), texture matrix `id`
// (rows 30-57, or 64 upward for the post-transform matrices).
void GXLoadPosMtxImm(const float mtx[3][4], uint32_t id);
void GXLoadNrmMtxImm(const float mtx[3][4], uint32_t id);
void GXLoadTexMtxImm(const float mtx[][4], uint32_t id, GXTexMtxType type);
void GXSetTevColorS10(GXTevRegID id, GXColorS10 color);
void GXSetScissorBoxOffset(int32_t xOffset, int32_t yOffset);
void GXSetClipMode(GXClipMode mode);
void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16 depthFormat);
void __GXSetIndirectMask(uint32_t mask);
void GXSetTexCoordScaleManually(GXTexCoordID coord, GXBool enable, uint16_t ss, uint16_t ts);
void GXInvalidateVtxCache();
// The vertical scale of a display copy from an embedded frame buffer of efbHeight lines to a display
// buffer of xfbHeight lines (1.0 for 480 to 480).
float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight);

// ---- host: GPU addresses and the frame's hash ------------------------------------------------------

// GPU-visible memory: the two memory banks, the locked-cache window, the FIFO, and any static table the
// library hands the pipe. Each range gets a fixed 32-bit base in registration order (the same in every
// run), keeping the host address's position within 32 bytes. Registering memory that lies inside a range
// already gives that range's address. A range that overlaps another one only partly is a host fatal error.
uint32_t GXHostRegisterGpuRange(const void* base, uint32_t size, const char* name);
// The GPU address of a host address inside a range; 0 for any other.
uint32_t GXHostGpuAddress(const void* address);
// The host address of [gpuAddress, gpuAddress + size) when it lies inside one range; null otherwise.
void* GXHostHostPointer(uint32_t gpuAddress, uint32_t size);
// The host address of gpuAddress and the bytes of its range from there on, when it lies inside one; null
// otherwise. Readers that walk a range (the audio DSP) look it up once per stretch.
const void* GXHostHostSpan(uint32_t gpuAddress, uint32_t* bytesToEnd);

// A 64-bit hash of the command bytes the GPU read between two display copies (the frame's flip), the
// display lists it followed included. Frames count from 0 at the pipe's reset; the last 256 are kept.
uint32_t GXHostFrameHashCount();
bool GXHostGetFrameHash(uint32_t frame, uint64_t* hash);
// The frames the GPU has closed once it has read on, on the calling (running) thread, through all it can
// carry out without the module: up to its next draw-sync interrupt (raised, left for its delivery), the
// breakpoint, or the end of the flushed bytes. The count hangs on what the module gave the pipe and on
// which of its interrupts have run, not on how far the pipe's worker had got. False, with the count so
// far, when the GPU reads nothing for a hang or a fault.
bool GXHostSettleFrames(uint32_t* frames);
