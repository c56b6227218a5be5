// The renderer's shared utilities.
#include "render/r_utils.h"

#include "core/dvar.h"
#include "core/pmem.h"
#include "render/r_dvars.h"
#include "render/r_globals.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

uint32_t R_HashString(const char* s)
{
    uint32_t hash = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(s); *c; ++c)
    {
        // The folded byte is signed: bytes of 0x80 and above extend their sign into the high bits.
        const int8_t folded = static_cast<int8_t>(*c | 0x20);
        hash = (hash * 33) ^ static_cast<uint32_t>(static_cast<int32_t>(folded));
    }
    return hash;
}

void* R_AllocGlobalVariable(unsigned int size, const char* name)
{
    return PMem_AllocNamed(size, 128, PHYS_MEM1, PHYS_ALLOC_HIGH, name, TRACK_RENDERER_GLOBALS);
}

bool R_CullPointAndRadius(const float* point, float radius, const DpvsPlane* planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
    {
        const float* c = planes[i].coeffs;
        const float dist = point[0] * c[0] + point[1] * c[1] + point[2] * c[2] + c[3];
        // Written as "not in front" so that a distance that is not a number culls as well.
        if (!(dist >= -radius))
            return true;
    }
    return false;
}

void R_ConvertColorToBytes(const float* color, unsigned char* out)
{
    if (!color)
    {
        out[0] = out[1] = out[2] = out[3] = 255;
        return;
    }
    // Each channel rounded to the nearest byte, half up: scaled and offset, clamped as a float before the
    // conversion (which a value out of range would make undefined), then truncated, which within the
    // range is the floor. The maximum with zero comes first and takes zero for a value that is not a
    // number. All four at once, in exact operations of the baseline instruction set.
    __m128 bytes = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(color), _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
    bytes = _mm_min_ps(_mm_max_ps(bytes, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(bytes), _mm_setzero_si128());
    const uint32_t packed = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    memcpy(out, &packed, 4);
}

// r_clear's values, in the order of its names.
enum
{
    R_CLEAR_NEVER = 0,
    R_CLEAR_DEV_ONLY_BLINK = 1,
    R_CLEAR_BLINK = 2,
    R_CLEAR_STEADY = 3,
    R_CLEAR_FOG_COLOR = 4,
};

static bool R_ClearToDvarColor(float* color)
{
    const unsigned char* bytes = r_clearColor->current.color;
    color[0] = bytes[0] / 255.0f;
    color[1] = bytes[1] / 255.0f;
    color[2] = bytes[2] / 255.0f;
    color[3] = 1.0f;
    return true;
}

// Which of r_clearColor and r_clearColor2 a blinking clear shows is the back end's to choose.
bool R_GetClearColor(float* color)
{
    switch (r_clear->current.integer)
    {
    case R_CLEAR_NEVER:
        break;
    case R_CLEAR_DEV_ONLY_BLINK:
        if (r_developer->current.integer != 0)
            return R_ClearToDvarColor(color);
        break;
    case R_CLEAR_FOG_COLOR:
    {
        const GfxFog& fog = rg.fogSettings[GFX_FOG_SLOT_CURRENT];
        if (fog.density == 0.0f)
            return R_ClearToDvarColor(color);
        color[0] = fog.color.array[2] / 255.0f;
        color[1] = fog.color.array[1] / 255.0f;
        color[2] = fog.color.array[0] / 255.0f;
        color[3] = 1.0f;
        return true;
    }
    default:
        return R_ClearToDvarColor(color);
    }
    color[0] = color[1] = color[2] = color[3] = 0.0f;
    return false;
}
