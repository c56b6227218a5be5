// The frame's beams, post lights and screen sprites as the client game, the HUD and the flames queue
// them, with any numbers at all (floats of any bits, finite or not; any counts and flags), on materials
// of a small fixed set, then generated as the frame's vertex generation does: whatever the records hold,
// the generation stays inside the code mesh's reservations and the lists' limits (a sanitizer report or
// a crash is a bug). A beam that follows a polyline gets one of exactly its n + 1 points, in a block of
// its own size.
//
// Input: records one after another, each a kind byte (beam, post light, sprite; modulo 3) and the
// record's fields in order, floats and ints as 4 little-endian bytes of their bits, a material as a byte
// (modulo the set's size), colours as 4 bytes; a beam's polyline byte (odd: it has one) follows its
// fields, and then its points. What the input lacks is 0.
#include "core/com_print.h"
#include "effects/fx_beam.h"
#include "effects/fx_system.h"
#include "fuzz/fuzz_fx_frame.h"
#include "render/r_drawsurf.h"
#include "render/r_material.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// The longest polyline a beam is given; longer counts keep the straight segment.
constexpr int MAX_POLYLINE_SEGMENTS = 512;

struct Input
{
    const uint8_t* at;
    const uint8_t* end;

    bool Empty() const { return at >= end; }
    uint8_t U8() { return at < end ? *at++ : 0; }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(U8()) << (8 * i);
        return v;
    }
    int Int() { return std::bit_cast<int>(U32()); }
    float Float() { return std::bit_cast<float>(U32()); }
    void Vec3(float* v)
    {
        for (int i = 0; i < 3; ++i)
            v[i] = Float();
    }
    void Color(uint8_t* rgba)
    {
        for (int i = 0; i < 4; ++i)
            rgba[i] = U8();
    }
};

// Effects materials of each draw stage (sort keys 5, 48 and 24) and of atlases of one, eight and
// sixty-four frames.
struct MaterialSet
{
    static constexpr size_t COUNT = 4;
    Material materials[COUNT] = {};

    MaterialSet()
    {
        const struct
        {
            const char* name;
            uint8_t sortKey;
            uint8_t rows;
            uint8_t columns;
        } rows[] = {
            {"fx/beam_plain", 5, 1, 1},
            {"fx/beam_atlas", 48, 2, 4},
            {"fx/flare_decal", 24, 8, 8},
            {"fx/sprite_plain", 5, 1, 1},
        };
        static_assert(std::size(rows) == COUNT);
        for (size_t i = 0; i < std::size(rows); ++i)
        {
            MaterialInfo& info = materials[i].info;
            info.name = rows[i].name;
            info.sortKey = rows[i].sortKey;
            info.textureAtlasRowCount = rows[i].rows;
            info.textureAtlasColumnCount = rows[i].columns;
            info.drawSurf = R_MaterialTemplateKey(rows[i].sortKey, 77 + unsigned(i), 0);
        }
    }
    Material* Pick(Input& in) { return &materials[in.U8() % COUNT]; }
};

// The polylines of the frame's beams: the list holds the beams by value and their points by pointer.
std::vector<std::unique_ptr<float[]>> g_polylines;

void QueueBeam(Input& in, MaterialSet& set)
{
    FxBeam beam{};
    in.Vec3(beam.begin);
    in.Vec3(beam.end);
    in.Color(beam.beginColor.array);
    in.Color(beam.endColor.array);
    beam.beginRadius = in.Float();
    beam.endRadius = in.Float();
    beam.material = set.Pick(in);
    beam.material2 = set.Pick(in);
    beam.segmentCount = in.Int();
    beam.perpSegmentCount = in.Int();
    beam.wiggleDist = in.Float();
    beam.flags = in.Int();
    beam.animFrac = in.Float();
    if ((in.U8() & 1) && beam.segmentCount >= 0 && beam.segmentCount <= MAX_POLYLINE_SEGMENTS)
    {
        const size_t floats = 3 * size_t(beam.segmentCount + 1);
        g_polylines.push_back(std::make_unique<float[]>(floats));
        float* points = g_polylines.back().get();
        for (size_t i = 0; i < floats; ++i)
            points[i] = in.Float();
        beam.segmentVerts = points;
    }
    FX_Beam_Add(&beam);
}

void QueuePostLight(Input& in, MaterialSet& set)
{
    FxPostLight light{};
    in.Vec3(light.begin);
    in.Vec3(light.end);
    light.radius = in.Float();
    in.Color(light.color.array);
    light.material = set.Pick(in);
    FX_PostLight_Add(&light);
}

void QueueSprite(Input& in, MaterialSet& set)
{
    FxSprite sprite{};
    sprite.material = set.Pick(in);
    in.Vec3(sprite.pos);
    in.Color(sprite.rgbaColor);
    sprite.radius = in.Float();
    sprite.minScreenRadius = in.Float();
    sprite.flags = in.Int();
    FX_SpriteAdd(&sprite);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MaterialSet set;
    Fuzz_StartFxFrameOnce();
    if (!FX_GetSystem(0)->isInitialized)
        FX_InitSystem(0);
    Fuzz_BeginFxRenderFrame();
    FX_BeginUpdate(0);
    g_polylines.clear();
    Input in{data, data + size};
    try
    {
        ComErrorSite site;
        // Past the lists' limits the records are dropped, as the frame drops them.
        while (!in.Empty())
        {
            switch (in.U8() % 3)
            {
            case 0:
                QueueBeam(in, set);
                break;
            case 1:
                QueuePostLight(in, set);
                break;
            default:
                QueueSprite(in, set);
                break;
            }
        }
        Fuzz_RunFxFrame(33);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
        FX_InitSystem(0);
    }
    return 0;
}
