// The world's simple water. Start-up makes the templates every cell shares; the front end emits a draw
// surface per visible, close-enough cell; the back end builds each such cell's mesh for the frame in
// render work. Positions are 16-bit grid coordinates and colours 8-bit indices into a palette whose
// entry i has opacity i, so a vertex's colour index is its opacity.
#include "render/r_simple_water.h"

#include "core/call_trace.h"
#include "core/pmem.h"
#include "host/lc/lc.h"
#include "host/os/os.h"
#include "platform/sys_services.h"
#include "render/r_backend_data.h"
#include "render/r_codemesh.h"
#include "render/r_drawsurf.h"
#include "render/r_scene.h"
#include "render/r_surfaces.h"
#include "render/r_warning.h"
#include "render/r_world.h"
#include "render/r_xsurface.h"
#include "render_back/rb_state.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_section.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int SIDE = SIMPLE_WATER_GRID_SIDE;
constexpr int STRIPS = SIDE - 1;
// With 13 columns a strip takes 3 + 26 * 3 = 81 bytes, so the twelve strips fill 972 of the
// display list's 992 bytes.
constexpr uint32_t STRIP_BYTES = 3 + 2 * SIDE * 3; // command, count, then (position, colour) per vertex
// Three 16-bit coordinates. The 169 grid vertices take 1014 bytes, and the block is rounded up to
// 1024 so that it moves in whole 32-byte cache lines.
constexpr uint32_t VERTEX_BYTES = 6;
constexpr uint32_t PALETTE_BYTES = 256 * 4;
constexpr float CELL_SIZE = 1600.0f;
constexpr float GRID_STEP = CELL_SIZE / 12.0f;
constexpr float HEIGHT_RANGE = 400.0f; // from 200 below sea level to 200 above
constexpr float TWO_PI = 6.28318530717958647692f;
constexpr uint8_t GX_DRAW_TRIANGLE_STRIP_VTXFMT0 = 0x98;
constexpr uint32_t VAT_A_POS_U16_CLR_RGBA8 = 0x40016005;
constexpr uint32_t VCD_POS_INDEX16_CLR0_INDEX8 = 0x4600;

SimpleWaterTemplates s_templates;
float s_alphaSlope;
float s_alphaIntercept;

void PutBig16(uint8_t* at, uint16_t v)
{
    at[0] = uint8_t(v >> 8);
    at[1] = uint8_t(v);
}

// The processor's truncating conversion: a value outside the 32-bit range (or not a number) becomes the
// integer indefinite, as it does on the console, instead of undefined behaviour.
int32_t TruncToInt(float v)
{
    // The test is negated so that NaN, which fails both comparisons, also takes this branch. The
    // upper bound is exclusive because 2147483648 itself does not fit an int32_t.
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return INT32_MIN;
    return int32_t(v);
}

// The integer part of v, clamped to [0, top].
int ClampedTrunc(float v, int top)
{
    // A value TruncToInt cannot represent arrives as INT32_MIN and so ends as 0, not top, even
    // when it was a huge positive number.
    const int32_t i = TruncToInt(v);
    return i < 0 ? 0 : i > top ? top : i;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

uint8_t* AllocTemplate(uint32_t size, uint32_t alignment, const char* name)
{
    return static_cast<uint8_t*>(
        PMem_AllocNamed(size, alignment, PHYS_MEM1, PHYS_ALLOC_HIGH, name, TRACK_WATERSIM));
}

// Strip r zigzags between rows r and r + 1: strip 0 runs 0, 13, 1, 14 and so on to 12, 25. Its 26
// vertices give 24 triangles, and twelve strips give the 288 that GenerateCellSurface reports.
// SetStripColors relies on this exact byte layout.
void InitializeIndices()
{
    uint8_t* list = AllocTemplate(SIMPLE_WATER_DISPLAY_LIST_BYTES, 32, "simple water indices");
    // The strips do not fill the block. The zero bytes left at the end are no-operation commands
    // to the graphics processor, so the padded size can be submitted whole.
    std::memset(list, 0, SIMPLE_WATER_DISPLAY_LIST_BYTES);
    uint8_t* at = list;
    for (int r = 0; r < STRIPS; ++r)
    {
        at[0] = GX_DRAW_TRIANGLE_STRIP_VTXFMT0;
        PutBig16(at + 1, uint16_t(2 * SIDE));
        at += 3;
        for (int c = 0; c < SIDE; ++c)
            for (int row : {r, r + 1})
            {
                PutBig16(at, uint16_t(row * SIDE + c));
                // A placeholder: SetStripColors writes the real colour index into each frame's
                // copy, and this template keeps its zeros.
                at[2] = 0;
                at += 3;
            }
    }
    // The graphics processor and the locked cache's DMA read main memory, not the processor's data
    // cache, so the bytes must be written back before either uses them.
    DCStoreRange(list, SIMPLE_WATER_DISPLAY_LIST_BYTES);
    s_templates.displayList = list;

    uint8_t* quad = AllocTemplate(SIMPLE_WATER_SIMPLE_DISPLAY_LIST_BYTES, 32, "simple water indices");
    std::memset(quad, 0, SIMPLE_WATER_SIMPLE_DISPLAY_LIST_BYTES);
    quad[0] = GX_DRAW_TRIANGLE_STRIP_VTXFMT0;
    PutBig16(quad + 1, 4);
    // The same zigzag as the grid strips, near edge then far edge at each x, so the quad's
    // triangles wind the same way as the full grid's.
    const uint16_t corners[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i)
    {
        PutBig16(quad + 3 + 3 * i, corners[i]);
        // Distant water ignores depth: each corner takes the last palette entry, which is fully
        // opaque.
        quad[3 + 3 * i + 2] = 255;
    }
    DCStoreRange(quad, SIMPLE_WATER_SIMPLE_DISPLAY_LIST_BYTES);
    s_templates.simpleDisplayList = quad;
}

void InitializeVertices()
{
    uint8_t* grid = AllocTemplate(SIMPLE_WATER_VERTEX_BYTES, 32, "simple water vertices");
    std::memset(grid, 0, SIMPLE_WATER_VERTEX_BYTES);
    for (int row = 0; row < SIDE; ++row)
        for (int c = 0; c < SIDE; ++c)
        {
            // 65535 / 12 is 5461.25, so column 1 is stored as 5461, which GetWorldMatrix scales
            // back to about 133.33 units, one GRID_STEP.
            uint8_t* v = grid + (row * SIDE + c) * VERTEX_BYTES;
            // The last row and column reach the cell's far edge exactly.
            PutBig16(v, c == SIDE - 1 ? 65535 : uint16_t(std::floor(c * 5461.25)));
            PutBig16(v + 2, row == SIDE - 1 ? 65535 : uint16_t(std::floor(row * 5461.25)));
            // Height is filled in per frame by GenerateCellSurface, in its own copy of the grid.
            PutBig16(v + 4, 0);
        }
    DCStoreRange(grid, SIMPLE_WATER_VERTEX_BYTES);
    s_templates.vertexTemplate = grid;

    uint8_t* quad = AllocTemplate(SIMPLE_WATER_SIMPLE_VERTEX_BYTES, 32, "simple water vertices");
    std::memset(quad, 0, SIMPLE_WATER_SIMPLE_VERTEX_BYTES);
    // Height 32767 is the middle of the range: 32767 * 400 / 65535 is just under 200, and the
    // world matrix starts 200 below sea level, so the quad lies at sea level.
    const uint16_t corners[4][3] = {
        {0, 0, 32767}, {65535, 0, 32767}, {0, 65535, 32767}, {65535, 65535, 32767}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            PutBig16(quad + i * VERTEX_BYTES + 2 * k, corners[i][k]);
    DCStoreRange(quad, SIMPLE_WATER_SIMPLE_VERTEX_BYTES);
    s_templates.simpleVertexArray = quad;
}

void InitializeColorPalette()
{
    uint8_t* palette = AllocTemplate(PALETTE_BYTES, 4, "simple water palette");
    for (int i = 0; i < 256; ++i)
    {
        palette[4 * i + 0] = 255;
        palette[4 * i + 1] = 255;
        palette[4 * i + 2] = 255;
        palette[4 * i + 3] = uint8_t(i);
    }
    DCStoreRange(palette, PALETTE_BYTES);
    s_templates.colorPalette = palette;
}

// Makes colour a straight line in opacity through (minAlpha, minColor) and (maxAlpha, maxColor),
// extended to both ends and clamped. With colours 0.2 and 0.6 at alphas 0.5 and 1, the slope is
// 0.8 and the line starts at -51: low entries clamp to 0 and entry 255 comes to about 153. The two
// alphas must differ.
void RebuildColorPalette(const GfxSimpleWaterData& water)
{
    // Rewritten in place, so the pointer that CreateVtxDef hands out stays the same from level to
    // level.
    uint8_t* palette = s_templates.colorPalette;
    float slope[3], value[3];
    for (int k = 0; k < 3; ++k)
    {
        slope[k] = (water.maxColor[k] - water.minColor[k]) / (water.maxAlpha - water.minAlpha);
        value[k] = 255.0f * (water.minColor[k] - water.minAlpha * slope[k]);
    }
    for (int i = 0; i < 256; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            palette[4 * i + k] = uint8_t(ClampedTrunc(value[k], 255));
            // One entry is 1/255 of opacity and value is already scaled by 255, so the step is the
            // bare slope.
            value[k] += slope[k];
        }
        palette[4 * i + 3] = uint8_t(i);
    }
    DCStoreRange(palette, PALETTE_BYTES);
}

// Allocates the part of a vertex definition common to both kinds of cell. Position base, display
// list, size and triangle count are still empty on return; one of the two generators must set them
// before the surface is drawn. Returns null if either allocation fails.
vrxVtxDef* CreateVtxDef()
{
    auto* def = static_cast<vrxVtxDef*>(vrxRenderAlloc(sizeof(vrxVtxDef), 4));
    if (!def)
        return nullptr;
    std::memset(def, 0, sizeof(*def));
    auto* components = static_cast<vrxComponent*>(vrxRenderAlloc(2 * sizeof(vrxComponent), 32));
    if (!components)
        return nullptr;
    components[0] = {GX_VA_POS, 0, VERTEX_BYTES, nullptr};
    components[1] = {GX_VA_CLR0, 0, 4, s_templates.colorPalette};
    def->fmtidx = 0;
    def->VatA = VAT_A_POS_U16_CLR_RGBA8;
    def->MaskA = def->MaskB = def->MaskC = 0xFFFFFFFFu;
    def->NComponents = 2;
    def->invtxspec = 1;
    def->Components = components;
    def->VCD.vcd_lo = VCD_POS_INDEX16_CLR0_INDEX8;
    return def;
}

// Maps 16-bit grid coordinates to camera-relative units, with the translation in the last row.
// Coordinate 65535 lands 1600 units from mins in x and y, and 200 above sea level in z. The cell's
// size is taken as fixed here; maxs is not read.
void GetWorldMatrix(GfxMatrix* out, const GfxSimpleWaterData& water, const GfxSimpleWaterCell* cell,
                    const float* eye)
{
    std::memset(out, 0, sizeof(*out));
    out->m[0][0] = CELL_SIZE / 65535.0f;
    out->m[1][1] = CELL_SIZE / 65535.0f;
    out->m[2][2] = HEIGHT_RANGE / 65535.0f;
    out->m[3][0] = cell->mins[0] - eye[0];
    out->m[3][1] = cell->mins[1] - eye[1];
    out->m[3][2] = water.seaLevel - 200.0f - eye[2];
    out->m[3][3] = 1.0f;
}

// Share of the animation left at a point: 1 up to animFadeBegin, 0 from animFadeEnd, linear
// between. With a fade from 1000 to 2000, a vertex 1500 away gets 0.5. Only horizontal distance
// counts.
float GetLodScale(const GfxSimpleWaterData& water, float x, float y, float eyeX, float eyeY)
{
    const float dx = x - eyeX, dy = y - eyeY;
    const float d = std::sqrt(dx * dx + dy * dy + 0.0001f);
    return Clamp01((water.animFadeEnd - d) / (water.animFadeEnd - water.animFadeBegin));
}

// -sin(2 pi phase) as a parabola on the phase's low 14 fraction bits, in 1/16384ths; exact at the
// quarter periods and the same on every processor.
int WaveShape(float phase)
{
    // The mask keeps the fraction of a period, for negative phases too. Phase 0.25 gives p = 4096
    // and s = -4096, so the result is -32768 + 16384 = -16384, a full trough; phase 0.75 gives
    // +16384 and phase 0 gives 0. From 131072 periods up the conversion yields INT32_MIN, whose
    // low bits are zero, and the wave is flat.
    const int p = TruncToInt(16384.0f * phase) & 0x3FFF;
    const int s = p - 8192;
    const int sign = s > 0 ? 1 : -1;
    return 8 * s - sign * ((s * s) >> 10);
}

// Patches only the colour bytes of a list laid out by InitializeIndices. Inner grid rows belong to
// two strips, so their colours are written twice; both copies must agree or a seam would show
// between strips.
void SetStripColors(uint8_t* list, const uint8_t* colors)
{
    for (int r = 0; r < STRIPS; ++r)
    {
        uint8_t* at = list + r * STRIP_BYTES + 3;
        for (int c = 0; c < SIDE; ++c)
        {
            at[2] = colors[r * SIDE + c];
            at[5] = colors[(r + 1) * SIDE + c];
            at += 6;
        }
    }
}

// Holds the locked cache's mutex for a scope, so that the early returns in GenerateCellSurface
// release it too.
struct LockedCache
{
    LockedCache() { LCLockMutex(); }
    ~LockedCache() { LCUnlockMutex(); }
    LockedCache(const LockedCache&) = delete;
    LockedCache& operator=(const LockedCache&) = delete;
};

// Copies the shared grid and strips into the locked cache, patches heights and colours there, and
// sends the results to newly allocated render memory, leaving the templates untouched. Transition
// adds the per-vertex distance fade, which wholly near cells do without. Returns false when an
// allocation fails; def is then incomplete and must not be drawn.
template <bool Transition>
bool GenerateCellSurface(const GfxSimpleWaterData& water, const GfxSimpleWaterCell* cell, vrxVtxDef* def,
                         float time, const float* camPos)
{
    // Kept for two generators only; the loader refuses more.
    const int genCount = water.numWaveGens < 2 ? water.numWaveGens : 2;
    float timePhase[2] = {}, invWavelength[2] = {};
    for (int g = 0; g < genCount; ++g)
    {
        // Phase counts whole periods, hence the division by 2 pi: frequency is an angular rate.
        // Likewise one wave spans 2 pi times waveLength, so a waveLength of 100 repeats about
        // every 628 units.
        timePhase[g] = water.waveGens[g].frequency * time / TWO_PI;
        invWavelength[g] = (1.0f / water.waveGens[g].waveLength) / TWO_PI;
    }

    LockedCache lock;
    auto* vertices = static_cast<uint8_t*>(vrxRenderAlloc(SIMPLE_WATER_VERTEX_BYTES, 32));
    if (!vertices)
        return false;
    def->Components[0].Base = vertices;
    // The block is filled by DMA behind the data cache. Stale dirty lines left in the cache could
    // otherwise be written back later over the new vertices.
    DCInvalidateRange(vertices, SIMPLE_WATER_VERTEX_BYTES);
    auto* window = static_cast<uint8_t*>(LCGetBase());
    uint8_t* windowVerts = window;
    uint8_t* windowList = window + SIMPLE_WATER_VERTEX_BYTES;
    LCLoadBlocks(windowVerts, s_templates.vertexTemplate, SIMPLE_WATER_VERTEX_BYTES / LC_BLOCK_BYTES);
    // The vertices must have arrived before the loop writes heights into them. The display list's
    // load, queued next, can run while the loop works, since the loop does not touch that part of
    // the window.
    LCQueueWait(0);
    LCLoadBlocks(windowList, s_templates.displayList, SIMPLE_WATER_DISPLAY_LIST_BYTES / LC_BLOCK_BYTES);

    // Colours are gathered here because the display list may still be loading into the window
    // during the loop.
    uint8_t colors[SIMPLE_WATER_GRID_VERTS];
    for (int row = 0; row < SIDE; ++row)
    {
        const float y = cell->mins[1] + row * GRID_STEP;
        for (int c = 0; c < SIDE; ++c)
        {
            const float x = cell->mins[0] + c * GRID_STEP;
            const int v = row * SIDE + c;
            float wave = 0.0f;
            for (int g = 0; g < genCount; ++g)
            {
                const GfxSimpleWaterWaveGen& gen = water.waveGens[g];
                const float dx = x - gen.pos[0], dy = y - gen.pos[1];
                const float distance = std::sqrt(dx * dx + dy * dy + 0.0001f);
                const float phase = timePhase[g] + distance * invWavelength[g];
                wave += gen.amplitude * float(WaveShape(phase)) / 16384.0f;
            }
            float depth = water.seaLevel - cell->underSurfaceHeight[v];
            // The waves' strength follows a straight line in water depth, clamped to between none
            // and full amplitude.
            wave *= Clamp01(water.depthAmpReduceSlope * depth + water.depthAmpReduceIntercept);
            if (Transition)
            {
                const float scale = GetLodScale(water, x, y, camPos[0], camPos[1]);
                wave *= scale;
                // Where the animation has faded, depth is raised by up to 200. With a rising alpha
                // slope this moves the colour towards the opaque entry used by the flat quad,
                // softening the change between the two meshes.
                depth += 200.0f * (1.0f - scale);
            }
            colors[v] = uint8_t(ClampedTrunc((wave + depth) * s_alphaSlope + s_alphaIntercept, 255));
            // Still water gives 200 * 65535 / 400 = 32767.5, cut to 32767, the very height of the
            // flat quad. Waves beyond 200 units up or down are clamped.
            PutBig16(windowVerts + v * VERTEX_BYTES + 4,
                     uint16_t(ClampedTrunc((wave + 200.0f) * 65535.0f / HEIGHT_RANGE, 65535)));
        }
    }

    LCStoreData(vertices, windowVerts, SIMPLE_WATER_VERTEX_BYTES);
    def->DLSize = SIMPLE_WATER_DISPLAY_LIST_BYTES;
    auto* list = static_cast<uint8_t*>(vrxRenderAlloc(SIMPLE_WATER_DISPLAY_LIST_BYTES, 32));
    if (!list)
        return false;
    def->DisplayList = list;
    DCInvalidateRange(list, SIMPLE_WATER_DISPLAY_LIST_BYTES);
    // Waits for both the vertex store and the display list's earlier load; colours patched before
    // that load ended could be overwritten by it.
    LCQueueWait(0);
    SetStripColors(windowList, colors);
    LCStoreData(list, windowList, SIMPLE_WATER_DISPLAY_LIST_BYTES);
    // The window must not be released while the store is still reading it, and the mesh must be in
    // main memory before it is drawn.
    LCQueueWait(0);
    def->nTriangles = SIMPLE_WATER_TRIANGLES;
    return true;
}

// Points the definition straight at the shared templates, so it allocates nothing and cannot fail.
// Many cells may share these blocks in one frame.
void GenerateSimpleCellSurface(vrxVtxDef* def)
{
    def->Components[0].Base = s_templates.simpleVertexArray;
    def->DisplayList = s_templates.simpleDisplayList;
    def->DLSize = SIMPLE_WATER_SIMPLE_DISPLAY_LIST_BYTES;
    def->nTriangles = 2;
}
} // namespace

const SimpleWaterTemplates& R_SimpleWaterTemplates()
{
    return s_templates;
}

// Must run before any cell is built, as CreateVtxDef and both generators take the template
// pointers as they stand.
void R_SimpleWaterInit()
{
    InitializeIndices();
    InitializeVertices();
    InitializeColorPalette();
}

void R_SimpleWaterRegisterDvars() {}

void R_SimpleWaterSetupPostWorldLoad()
{
    COM_TRACE_CALL();
    const GfxWorld* world = rgp.world;
    // Before start-up has made the palette there is nothing to rebuild, and a world without water has no
    // colours to take (its alphas may be equal, which the loader allows only then).
    if (!world || !s_templates.colorPalette || world->simpleWaterData.numCells <= 0)
        return;
    RebuildColorPalette(world->simpleWaterData);
}

void R_SimpleWaterSceneRender(const float* eyePos, int, unsigned int)
{
    COM_TRACE_CALL();
    const GfxWorld* world = rgp.world;
    if (!world || world->simpleWaterData.numCells <= 0)
        return;
    const GfxSimpleWaterData& water = world->simpleWaterData;
    // Water without a material has nothing to be drawn with (and no key to go out under).
    if (!water.waterMaterial)
        return;
    // A line from depth to colour index. With alpha 0.2 at depth 0 and 1.0 at depth 200, the slope
    // is 1.02 and the intercept 51, so depth 100 gives index 153. The two depths must differ.
    s_alphaSlope = 255.0f * (water.maxAlpha - water.minAlpha) / (water.maxAlphaDepth - water.minAlphaDepth);
    s_alphaIntercept = 255.0f * water.minAlpha - s_alphaSlope * water.minAlphaDepth;

    GfxDrawSurf key = water.waterMaterial->info.drawSurf;
    key = R_DrawSurfSet(key, DRAWSURF_SURF_TYPE, SF_SIMPLE_WATER);
    key = R_DrawSurfSet(key, DRAWSURF_CUSTOM_INDEX, 0);
    const float cullDistSq = water.cullDist * water.cullDist;
    const int stage = DRAWSURF_STAGE_SMODEL_LIGHT;
    for (int i = 0; i < water.numCells; ++i)
    {
        if (!water.cellVisData[i])
            continue;
        const GfxSimpleWaterCell& cell = water.cells[i];
        float distSq = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            // Culling measures to the centre of the cell's box in three dimensions, unlike the
            // level of detail, which uses horizontal corner distances.
            const float d = (cell.mins[k] + cell.maxs[k]) * 0.5f - eyePos[k];
            distSq += d * d;
        }
        if (!(distSq < cullDistSq))
            continue;
        const int n = scene->drawSurfCount[stage];
        if (n >= scene->maxDrawSurfCount[stage])
        {
            R_WarnOncePerFrame(R_WARN_DRAW_SURF_STAGE_FULL, "R_SimpleWaterSceneRender");
            continue;
        }
        // The cell's index travels in the object id, from which R_SimpleWaterBuildCell finds the
        // cell again.
        scene->drawSurfs[stage][n] = R_DrawSurfSet(key, DRAWSURF_OBJECT_ID, unsigned(i));
        scene->drawSurfCount[stage] = n + 1;
    }
}

float R_SimpleWaterAlphaSlope()
{
    return s_alphaSlope;
}

float R_SimpleWaterAlphaIntercept()
{
    return s_alphaIntercept;
}

AnimLodLevel R_SimpleWaterAnimLodLevel(const GfxSimpleWaterData& water, const GfxSimpleWaterCell* cell,
                                       const float* eye)
{
    const float beginSq = water.animFadeBegin * water.animFadeBegin;
    const float endSq = water.animFadeEnd * water.animFadeEnd;
    const float xs[2] = {cell->mins[0], cell->maxs[0]};
    const float ys[2] = {cell->mins[1], cell->maxs[1]};
    int near = 0;
    for (float x : xs)
        for (float y : ys)
        {
            const float dx = x - eye[0], dy = y - eye[1];
            const float distSq = dx * dx + dy * dy;
            // A single corner inside the fade band settles it, so the corners left need no test.
            if (distSq >= beginSq && distSq < endSq)
                return ANIMLOD_TRANSITION;
            if (distSq < beginSq)
                ++near;
        }
    // If all four corners lie within the near circle, so does the whole square, and no vertex
    // needs fading. A mix means the cell spans the band: with a fade from 1000 to 2000, corners at
    // 900 and 2500 still give a transition.
    return near == 4 ? ANIMLOD_ANIMATED : near > 0 ? ANIMLOD_TRANSITION : ANIMLOD_NONE;
}

GfxWiiSurface* R_SimpleWaterBuildCell(GfxDrawSurf drawSurf, const GfxCmdBufSourceState* source,
                                      GfxMatrix* worldMatrix)
{
    vrxVtxDef* def = CreateVtxDef();
    if (!def)
        return nullptr;
    auto* surf = static_cast<GfxWiiSurface*>(vrxRenderAlloc(sizeof(GfxWiiSurface), 32));
    if (!surf)
        return nullptr;
    surf->numPools = 0;
    surf->pools = nullptr;
    surf->vtxDef = def;

    const GfxSimpleWaterData& water = rgp.world->simpleWaterData;
    const GfxSimpleWaterCell* cell = &water.cells[R_DrawSurfGet(drawSurf, DRAWSURF_OBJECT_ID)];
    const float* eye = source->eyeOffset;
    // The matrix is written before the mesh is built, so it may be filled even when the result is
    // null; callers must go by the returned pointer.
    GetWorldMatrix(worldMatrix, water, cell, eye);
    const float time = source->input.consts[CONST_SRC_CODE_GAMETIME][3];
    bool built = true;
    switch (R_SimpleWaterAnimLodLevel(water, cell, eye))
    {
    case ANIMLOD_ANIMATED:
        built = GenerateCellSurface<false>(water, cell, def, time, eye);
        break;
    case ANIMLOD_TRANSITION:
        built = GenerateCellSurface<true>(water, cell, def, time, eye);
        break;
    case ANIMLOD_NONE:
        GenerateSimpleCellSurface(def);
        break;
    }
    return built ? surf : nullptr;
}

void R_SimpleWaterBackendCellRender(GfxDrawSurf drawSurf, GfxCmdBufContext* context)
{
    GfxMatrix worldMatrix;
    // A cell that could not be built is left out for this frame.
    if (const GfxWiiSurface* surf = R_SimpleWaterBuildCell(drawSurf, context->source, &worldMatrix))
        R_DrawWiiSurface(*context, surf, &worldMatrix);
}
