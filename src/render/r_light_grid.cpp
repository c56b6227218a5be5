// The 2D light grid's lighting of models: sampling the grid at a lighting origin, merging the samples'
// lights, the static models' cached settings and loading it all into the pipe.
#include "render/r_light_grid.h"

#include "host/gx/gx.h"
#include "render/r_backend_data.h"
#include "render/r_dpvs.h"
#include "render/r_model_pose.h"
#include "render/r_world.h"
#include "render_back/rb_state.h"
#include "vrx/vrx_chan.h"

#include <algorithm>
#include <cstring>

int lastLightSettingIndex = -1;
float lastAmbientBoost = -1.0f;
unsigned int lastLightMask;

namespace lightgrid2d
{
namespace
{
// A sample coordinate's two neighbours along one axis, or none: positions up to four spacings past either
// end take the end's values, farther out there is nothing.
struct AxisSamples
{
    unsigned int first;
    unsigned int second;
    float blend; // weight of second; the pair is one sample when it is not inside (0, 1)
};

bool AxisNeighbours(float coord, unsigned int count, AxisSamples* out)
{
    // Compared as floats first: a coordinate far outside (or not a number) has no integer form.
    if (!(coord > -4.0f && coord < float(count) + 3.0f))
        return false;
    const int index = int(coord);
    const int last = int(count) - 1;
    const int i0 = std::clamp(index, 0, last);
    out->first = unsigned(i0);
    out->second = unsigned(std::min(i0 + 1, last));
    out->blend = coord - float(i0);
    return true;
}

bool IsSingle(const AxisSamples& a)
{
    return a.first == a.second || a.blend <= 0.0f || a.blend >= 1.0f;
}

void Append(WeightedSamples* samples, const WeightedSamples& from, float scale)
{
    for (int i = 0; i < from.count; ++i)
        samples->entries[samples->count++] = {from.entries[i].point, from.entries[i].weight * scale};
}
} // namespace

bool GetRowSamples(const GfxLightGrid2d* grid, float columnCoord, const GfxLightGrid2dCell* cell,
                   const GfxLightGrid2dRow* row, WeightedSamples* samples)
{
    samples->count = 0;
    AxisSamples c;
    if (!row->numGridPoints ||
        !AxisNeighbours((columnCoord - row->minColumnCoord) / cell->columnDelta, row->numGridPoints, &c))
        return false;
    const GfxLightGrid2dPoint* points = grid->points + row->firstGridPoint;
    if (IsSingle(c))
    {
        samples->entries[samples->count++] = {points + c.first, 1.0f};
        return true;
    }
    samples->entries[samples->count++] = {points + c.first, 1.0f - c.blend};
    samples->entries[samples->count++] = {points + c.second, c.blend};
    return true;
}

bool GetGridInfo(const GfxLightGrid2d* grid, int cellIndex, const float* pos, WeightedSamples* samples)
{
    samples->count = 0;
    if (cellIndex < 0)
        return false;
    const GfxLightGrid2dCell* cell = &grid->cells[cellIndex];
    AxisSamples r;
    if (!cell->numRows || !AxisNeighbours((pos[1] - cell->minRowCoord) / cell->rowDelta, cell->numRows, &r))
        return false;
    const GfxLightGrid2dRow* rows = grid->rows + cell->firstRow;
    if (IsSingle(r))
        return GetRowSamples(grid, pos[0], cell, rows + r.first, samples);
    WeightedSamples near, far;
    const bool haveNear = GetRowSamples(grid, pos[0], cell, rows + r.first, &near);
    const bool haveFar = GetRowSamples(grid, pos[0], cell, rows + r.second, &far);
    // With one row alone the other row's share is not given to it: the weights then sum to less than 1.
    if (haveNear)
        Append(samples, near, haveFar ? 1.0f - r.blend : 1.0f);
    if (haveFar)
        Append(samples, far, haveNear ? r.blend : 1.0f);
    return samples->count > 0;
}

void GetAmbient(const GfxLightGrid2d* grid, uint8_t* ambient, const WeightedSamples* samples)
{
    unsigned int sum[4] = {};
    for (int i = 0; i < samples->count; ++i)
    {
        const float scaled = 256.0f * samples->entries[i].weight;
        const unsigned int w = scaled > 0.0f ? unsigned(std::min(scaled, 256.0f)) : 0u;
        const GfxColor& colour = grid->ambients[samples->entries[i].point->ambientIndex];
        for (int c = 0; c < 4; ++c)
            sum[c] += w * colour.array[c];
    }
    for (int c = 0; c < 4; ++c)
        ambient[c] = uint8_t(sum[c] >> 8);
}

void MergeLightList(LightList* list)
{
    int out = 0;
    for (int i = 0; i < list->count; ++i)
    {
        if (out && list->entries[out - 1].index == list->entries[i].index)
            list->entries[out - 1].atten += list->entries[i].atten;
        else
            list->entries[out++] = list->entries[i];
    }
    list->count = out;
}

void GetLightList(const GfxLightGrid2d* grid, const WeightedSamples* samples, LightList* list)
{
    list->count = 0;
    for (int i = 0; i < samples->count; ++i)
    {
        const GfxLightGrid2dPoint* point = samples->entries[i].point;
        const int room = LIGHTGRID_MAX_LIGHT_REFS - list->count;
        const int take = std::min(int(point->count), room);
        for (int k = 0; k < take; ++k)
        {
            GfxLightGrid2dIndex ref = grid->indices[point->first + k];
            ref.atten *= samples->entries[i].weight;
            list->entries[list->count++] = ref;
        }
    }
    // Stable, so that a light's shares are summed in sample order whatever the sort does; an insertion
    // sort of the twelve at most in place, as a draw's set-up allocates nothing (the library's stable
    // sort takes a buffer from the heap).
    for (int i = 1; i < list->count; ++i)
    {
        const GfxLightGrid2dIndex entry = list->entries[i];
        int j = i;
        for (; j > 0 && list->entries[j - 1].index > entry.index; --j)
            list->entries[j] = list->entries[j - 1];
        list->entries[j] = entry;
    }
    MergeLightList(list);
    if (list->count <= int(LIGHTGRID_HW_LIGHTS))
        return;
    // Equal attenuations keep the lower light first, so the cut does not depend on the sort.
    std::partial_sort(list->entries, list->entries + LIGHTGRID_HW_LIGHTS, list->entries + list->count,
                      [](const GfxLightGrid2dIndex& a, const GfxLightGrid2dIndex& b)
                      { return a.atten != b.atten ? a.atten > b.atten : a.index < b.index; });
    list->count = int(LIGHTGRID_HW_LIGHTS);
}

namespace
{
// Truncated to a byte; below 0 (or not a number) is 0.
uint8_t ColourByte(float value)
{
    return value > 0.0f ? uint8_t(std::min(value, 255.0f)) : 0;
}
} // namespace

void SetLight(const GfxCmdBufSourceState* source, unsigned int mask, const float* pos, const float* color,
              float scale)
{
    float world[3];
    for (int i = 0; i < 3; ++i)
        world[i] = pos[3] == 0.0f ? -20000.0f * pos[i] : pos[i] - source->eyeOffset[i];
    const float (*m)[4] = source->world2ViewMatrix.m;
    float view[3];
    for (int j = 0; j < 3; ++j)
        view[j] = world[0] * m[0][j] + world[1] * m[1][j] + world[2] * m[2][j] + m[3][j];
    const GXColor colour{ColourByte(255.0f * scale * color[0]), ColourByte(255.0f * scale * color[1]),
                         ColourByte(255.0f * scale * color[2]), ColourByte(255.0f * scale)};
    // The grid's attenuation is already in the colour: the pipe adds no fall-off of angle or distance.
    GXLightObj light{};
    GXInitLightColor(&light, colour);
    GXInitLightPos(&light, view[0], view[1], -view[2]);
    GXInitLightDir(&light, 0.0f, 0.0f, 0.0f);
    GXInitLightAttn(&light, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    GXLoadLightObjImm(&light, GXLightID(mask));
}
} // namespace lightgrid2d

namespace
{
using namespace lightgrid2d;

// What loading the lights leaves for the ambient: the share of grid light 0 the boost moved into it.
struct AmbientShare
{
    bool boosted = false;
    float colour[3] = {};
};

// Loads grid light index into the light of mask; grid light 0 gives up the boost's share of its colour.
void LoadGridLight(const GfxCmdBufSourceState* source, const GfxLightGrid2d* grid, unsigned int index,
                   unsigned int mask, float scale, float ambientBoost, float invAmbientBoost, AmbientShare* share)
{
    const GfxLightGrid2dLight& light = grid->lights[index];
    if (index != 0 || !(ambientBoost > 0.0f))
    {
        SetLight(source, mask, light.pos, light.color, scale);
        return;
    }
    float colour[3];
    for (int c = 0; c < 3; ++c)
    {
        colour[c] = invAmbientBoost * light.color[c];
        share->colour[c] = 255.0f * ambientBoost * light.color[c];
    }
    share->boosted = true;
    SetLight(source, mask, light.pos, colour, scale);
}

void SetAmbient(const uint8_t* rgb, const AmbientShare& share)
{
    GXColor colour{rgb[0], rgb[1], rgb[2], 255};
    if (share.boosted)
    {
        colour.r = ColourByte(float(rgb[0]) + share.colour[0]);
        colour.g = ColourByte(float(rgb[1]) + share.colour[1]);
        colour.b = ColourByte(float(rgb[2]) + share.colour[2]);
    }
    vrxSetChanAmbientColor(0, colour);
}

unsigned int DefaultLight(const GfxCmdBufSourceState* source, const GfxLightGrid2d* grid, float ambientBoost,
                          float invAmbientBoost)
{
    AmbientShare share;
    unsigned int mask = 0;
    if (grid->numLights)
    {
        LoadGridLight(source, grid, 0, 0x2, 1.0f, ambientBoost, invAmbientBoost, &share);
        mask = 0x2;
    }
    SetAmbient(grid->ambients[0].array, share);
    return mask;
}

unsigned int DoCachedLighting(const GfxCmdBufSourceState* source, const GfxWorld* world, int index,
                              float ambientBoost, float invAmbientBoost)
{
    const GfxWorldDpvsStatic& dpvs = world->dpvs;
    const GfxCachedLightSetting& setting = dpvs.cachedLightSettings[index];
    // A setting of more than four would take the back end's own lights.
    const int count = std::min(int(setting.count), int(LIGHTGRID_HW_LIGHTS));
    AmbientShare share;
    unsigned int mask = 0;
    for (int i = 0; i < count; ++i)
    {
        const GfxCachedLightEffect& effect = dpvs.cachedLightEffects[setting.firstIndex + i];
        LoadGridLight(source, world->lightGrid2d, effect.lightIndex, 1u << i, float(effect.atten) / 256.0f,
                      ambientBoost, invAmbientBoost, &share);
        mask |= 1u << i;
    }
    SetAmbient(setting.ambient.array, share);
    return mask;
}
} // namespace

unsigned int LightGrid2d_SetLights(GfxCmdBufSourceState* source, float ambientBoost)
{
    const GfxWorld* world = rgp.world;
    const GfxLightGrid2d* grid = world ? world->lightGrid2d : nullptr;
    if (!grid)
    {
        vrxSetChanAmbientColor(0, GXColor{255, 255, 255, 255});
        return 0;
    }
    const float invAmbientBoost = 1.0f - ambientBoost;
    const float* origin = source->input.consts[CONST_SRC_CODE_MODEL_LIGHTING_ORIGIN];
    int settingIndex;
    std::memcpy(&settingIndex, &origin[3], sizeof(settingIndex));
    if (settingIndex >= 0)
    {
        if (settingIndex == lastLightSettingIndex && ambientBoost == lastAmbientBoost)
            return lastLightMask;
        lastLightSettingIndex = settingIndex;
        lastAmbientBoost = ambientBoost;
        lastLightMask = DoCachedLighting(source, world, settingIndex, ambientBoost, invAmbientBoost);
        return lastLightMask;
    }
    lastLightSettingIndex = -1;
    float pos[3] = {origin[0], origin[1], origin[2]};
    int cell = R_CellForPoint(pos);
    if (cell < 0)
    {
        // An origin on or just under the floor of a cell still lights from it.
        pos[2] += 10.0f;
        cell = R_CellForPoint(pos);
    }
    WeightedSamples samples;
    if (!GetGridInfo(grid, cell, pos, &samples))
        return DefaultLight(source, grid, ambientBoost, invAmbientBoost);
    uint8_t ambient[4];
    GetAmbient(grid, ambient, &samples);
    GfxLightGrid2dIndex entries[LIGHTGRID_MAX_LIGHT_REFS];
    LightList list{entries, 0};
    GetLightList(grid, &samples, &list);
    AmbientShare share;
    unsigned int mask = 0;
    for (int i = 0; i < list.count; ++i)
    {
        LoadGridLight(source, grid, entries[i].index, 1u << i, entries[i].atten, ambientBoost, invAmbientBoost,
                      &share);
        mask |= 1u << i;
    }
    SetAmbient(ambient, share);
    return mask;
}

// The light-grid debug display draws nothing on this platform.
void R_ShowWiiLightGrid(const float*) {}
