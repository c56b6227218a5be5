// The sun's flare, blinding and glare settings of a world, the console variables that can replace them,
// and the skybox model drawn around the eye of every view.
#pragma once

struct Material;
struct XModel;

// Angles are kept as cosines, sizes as half sizes in pixels at 640x480, times in milliseconds.
struct sunflare_t
{
    bool hasValidData;
    Material* spriteMaterial;
    Material* flareMaterial;
    float spriteSize; // diameter in pixels at 640x480 and an 80-degree field of view
    float flareMinSize;
    float flareMinDot; // outside this cosine from the sun the flare is 0
    float flareMaxSize;
    float flareMaxDot; // inside this cosine the flare is at full size
    float flareMaxAlpha;
    int flareFadeInTime;
    int flareFadeOutTime;
    float blindMinDot;
    float blindMaxDot;
    float blindMaxDarken;
    int blindFadeInTime;
    int blindFadeOutTime;
    float glareMinDot; // from the minimum-angle setting: the maximum glare
    float glareMaxDot;
    float glareMaxLighten;
    int glareFadeInTime;
    int glareFadeOutTime;
    float sunFxPosition[3]; // unit direction towards the sun effect
};

// Fills the record from the sun settings; while r_sun_from_dvars is set the frame rebuilds the world's
// record this way, so a change shows on the next frame.
void R_SetSunFromDvars(sunflare_t* sun);
// Clears the back end's running flare state when a world is loaded.
void R_FlushSun();

void R_RegisterSkyboxModel(const char* name);
void R_ClearSkyboxModel();
// Adds the skybox model, when the world has one, to the current view's scene at the view's eye.
void R_AddSkyboxModel(const float* origin);
#ifdef BRANDVELL_TEST_HOOKS
const XModel* R_SkyboxModel();
#endif
