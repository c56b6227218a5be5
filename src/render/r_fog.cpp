// The fog slots: the server's fog, the switch that starts a fade between two slots, the frame's blend of
// that fade, and the slots' save-game form.
#include "render/r_fog.h"

#include "core/call_trace.h"
#include "core/memfile.h"
#include "render/r_init.h"
#include "render/r_view.h"
#include "render/render.h"

#include <cstdint>
#include <cstring>

void R_ClearFogs()
{
    std::memset(rg.fogSettings, 0, sizeof(rg.fogSettings));
    rg.fogIndex = 0;
}

void R_SetFogFromServer(float start, unsigned char r, unsigned char g, unsigned char b, float density,
                        float heightDensity, float baseHeight)
{
    COM_TRACE_CALL_ARGS("%g %i %i %i %g %g %g", start, r, g, b, density, heightDensity, baseHeight);
    GfxFog& fog = rg.fogSettings[GFX_FOG_SLOT_SERVER];
    fog.fogStart = start;
    fog.color.array[0] = b;
    fog.color.array[1] = g;
    fog.color.array[2] = r;
    fog.color.array[3] = 255;
    fog.density = density;
    fog.heightDensity = heightDensity;
    fog.baseHeight = baseHeight;
}

void R_SwitchFog(int fogvar, int startTime, int transitionTime)
{
    COM_TRACE_CALL_ARGS("%i %i %i", fogvar, startTime, transitionTime);
    // Only the five slots exist: any other index would copy a record from past the slots' end.
    if (fogvar < 0 || fogvar >= GFX_FOG_SLOT_COUNT)
        return;
    rg.fogIndex = fogvar;
    GfxFog* slots = rg.fogSettings;
    // With no fog shown, a fade would grow the fog out of nothing: the new fog shows at once instead.
    if (slots[GFX_FOG_SLOT_CURRENT].density == 0.0f)
    {
        slots[GFX_FOG_SLOT_FROM] = slots[fogvar];
        transitionTime = 0;
    }
    else
    {
        slots[GFX_FOG_SLOT_FROM] = slots[GFX_FOG_SLOT_CURRENT];
    }
    slots[GFX_FOG_SLOT_TO] = slots[fogvar];
    if (transitionTime)
    {
        slots[GFX_FOG_SLOT_TO].startTime = startTime;
        // Wraps as the scene clock does; the blend measures the fade in 64 bits.
        slots[GFX_FOG_SLOT_TO].finishTime = int(uint32_t(startTime) + uint32_t(transitionTime));
    }
    else
    {
        slots[GFX_FOG_SLOT_TO].startTime = 0;
        slots[GFX_FOG_SLOT_TO].finishTime = 0;
    }
}

unsigned char LerpByte(unsigned char from, unsigned char to, float frac)
{
    return static_cast<unsigned char>(static_cast<float>(from) + frac * static_cast<float>(to - from));
}

void R_UpdateFrameFog()
{
    GfxFog* slots = rg.fogSettings;
    if (frontEndDataOut->viewInfoCount == 0)
    {
        const GfxFog& from = slots[GFX_FOG_SLOT_FROM];
        const GfxFog& to = slots[GFX_FOG_SLOT_TO];
        GfxFog& current = slots[GFX_FOG_SLOT_CURRENT];
        const int time = R_GetSceneDef()->time;
        if (time < to.finishTime)
        {
            // In 64 bits: a restored save may hold any two times.
            int64_t fadeTime = int64_t(to.finishTime) - int64_t(to.startTime);
            if (fadeTime <= 0)
                fadeTime = 1;
            float f =
                static_cast<float>(int64_t(time) - int64_t(to.startTime)) / static_cast<float>(fadeTime);
            if (f > 1.0f)
                f = 1.0f;
            // Before the fade's start the fog is the fade's starting fog: a fraction below 0 would drive
            // the densities below 0 and the colour bytes out of their range.
            if (f < 0.0f)
                f = 0.0f;
            current.fogStart = from.fogStart + f * (to.fogStart - from.fogStart);
            current.density = from.density + f * (to.density - from.density);
            current.heightDensity = from.heightDensity + f * (to.heightDensity - from.heightDensity);
            current.baseHeight = from.baseHeight + f * (to.baseHeight - from.baseHeight);
            for (int i = 0; i < 4; ++i)
                current.color.array[i] = LerpByte(from.color.array[i], to.color.array[i], f);
        }
        else
        {
            current = to;
        }
    }
    if (rg.fogIndex != GFX_FOG_SLOT_NONE)
        frontEndDataOut->fogSettings = slots[GFX_FOG_SLOT_CURRENT];
    else
        std::memset(&frontEndDataOut->fogSettings, 0, sizeof(frontEndDataOut->fogSettings));
}

// ---- the save form ----------------------------------------------------------------------------------------

static uint8_t* R_FogPutWord(uint8_t* out, uint32_t word)
{
    out[0] = uint8_t(word >> 24);
    out[1] = uint8_t(word >> 16);
    out[2] = uint8_t(word >> 8);
    out[3] = uint8_t(word);
    return out + 4;
}

static uint8_t* R_FogPutFloat(uint8_t* out, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return R_FogPutWord(out, word);
}

static const uint8_t* R_FogGetWord(const uint8_t* in, uint32_t* word)
{
    *word = uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | uint32_t(in[3]);
    return in + 4;
}

static const uint8_t* R_FogGetFloat(const uint8_t* in, float* value)
{
    uint32_t word;
    in = R_FogGetWord(in, &word);
    std::memcpy(value, &word, sizeof(*value));
    return in;
}

static const uint8_t* R_FogGetInt(const uint8_t* in, int* value)
{
    uint32_t word;
    in = R_FogGetWord(in, &word);
    *value = int(word);
    return in;
}

void R_ArchiveFogState(MemoryFile* memFile)
{
    uint8_t bytes[GFX_FOG_ARCHIVE_BYTES];
    if (MemFile_IsWriting(memFile))
    {
        uint8_t* out = bytes;
        for (const GfxFog& fog : rg.fogSettings)
        {
            out = R_FogPutWord(out, uint32_t(fog.startTime));
            out = R_FogPutWord(out, uint32_t(fog.finishTime));
            std::memcpy(out, fog.color.array, 4); // blue, green, red, alpha
            out += 4;
            out = R_FogPutFloat(out, fog.fogStart);
            out = R_FogPutFloat(out, fog.density);
            out = R_FogPutFloat(out, fog.heightDensity);
            out = R_FogPutFloat(out, fog.baseHeight);
        }
        R_FogPutWord(out, uint32_t(rg.fogIndex));
        MemFile_WriteData(memFile, GFX_FOG_ARCHIVE_BYTES, bytes);
        return;
    }
    // The slots, then the index: a save that ends between them restores the slots alone.
    MemFile_ReadData(memFile, GFX_FOG_ARCHIVE_SLOTS_BYTES, bytes);
    const uint8_t* in = bytes;
    for (GfxFog& fog : rg.fogSettings)
    {
        in = R_FogGetInt(in, &fog.startTime);
        in = R_FogGetInt(in, &fog.finishTime);
        std::memcpy(fog.color.array, in, 4);
        in += 4;
        in = R_FogGetFloat(in, &fog.fogStart);
        in = R_FogGetFloat(in, &fog.density);
        in = R_FogGetFloat(in, &fog.heightDensity);
        in = R_FogGetFloat(in, &fog.baseHeight);
    }
    MemFile_ReadData(memFile, 4, bytes);
    R_FogGetInt(bytes, &rg.fogIndex);
}
