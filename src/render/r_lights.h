// The scene's dynamic lights: which of the added lights are drawn, the world surfaces and static models
// each of them reaches (the effect bits the world and static-model keys read), the light mask of an entity
// and the view's point-light partitions.
#pragma once

#include <cstdint>

struct GfxLight;

// Light i of the visible lights touches surface (or static model) s when bit 4s + i of the effect array
// is set: byte bit / 8, least significant bit first.
constexpr unsigned int DLIGHT_EFFECT_BITS = 4;
// Most surfaces (and static models) one light marks; what its box reaches beyond them is left unlit.
constexpr int DLIGHT_MAX_MARKED = 1024;

// Reorders lights[0, count) so that its first keep entries are the keep most important (spot lights
// before any other, then the larger radius over distance from the view origin; equals by their order in
// memory, which for the scene's added lights is the order they were added), those keep in memory order.
// keep < count.
void R_MostImportantLights(const GfxLight** lights, int count, int keep);

// Marks the surfaces (and static models) the visible omni lights among lights[0, count) touch; light i
// sets bit i of each.
void R_GetBspLightSurfs(const GfxLight* const* lights, int count);
void R_GetStaticModelLightSurfs(const GfxLight* const* lights, int count);
void R_GetBspOmniLightSurfs(const GfxLight* light, int lightIndex);

// The box queries' filters for one omni light: a surface (or static model) visible to the camera this
// frame, drawn by the world's levels of detail, whose box the light's sphere reaches (touching counts).
struct BspOmniLightCallback
{
    const uint8_t* surfaceVisData;
    float position[3];
    float radiusSq;
};
struct StaticModelLightCallback
{
    const uint8_t* smodelVisData;
    float position[3];
    float radiusSq;
};
// The static-model filter takes no context, so its one light lives here: one query at a time.
extern StaticModelLightCallback g_staticModelLightCallback;
int R_AllowBspOmniLight(int surfIndex, void* context);
int R_AllowStaticModelOmniLight(int smodelIndex);

// The visible omni lights that reach an entity: bit i for visible light i when the box (mins then maxs),
// or the sphere, lies strictly nearer than its radius. Spot lights light no entity.
int GetLightBitsForBounds(const float* bounds);
int GetLightBitsForSphere(const float* centre, float radius);
