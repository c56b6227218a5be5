// The scene definition the client game fills each frame and hands to the renderer, with its post-effect
// records.
#pragma once

struct GfxLightDef;

struct GfxViewport
{
    int x;
    int y;
    int width;
    int height;
};

struct GfxDepthOfField
{
    float viewModelStart;
    float viewModelEnd;
    float nearStart;
    float nearEnd;
    float farStart;
    float farEnd;
    float nearBlur;
    float farBlur;
};

struct GfxFilm
{
    float tintDark[3];
    float tintLight[3];
    float brightness;
    float contrast;
    float desaturation;
    bool invert;
    bool enabled;
};

// A full-screen film with distortion: the water sheeting and the burning film.
struct GfxCompositeFx
{
    GfxFilm film;
    float distortionScale[2];
    float blurRadius;
    float distortionMagnitude;
    float frameRate;
    int lastUpdate;
    int frame;
    int startMSec;
    int currentTime;
    int duration; // ms; 0 = no end
    bool enabled;
    bool scriptEnabled;
};

struct GfxPoison
{
    float curAmountTarget;
    float curAmount;
};

// One light handed to the renderer (filled from the world's primary lights).
struct GfxLight
{
    unsigned char type;
    unsigned char canUseShadowMap;
    short cullDist;
    float color[3];
    float dir[3];
    float origin[3];
    float radius;
    float cosHalfFovOuter;
    float cosHalfFovInner;
    int exponent;
    unsigned int spotShadowIndex;
    const GfxLightDef* def;
};

constexpr int MAX_SCENE_PRIMARY_LIGHTS = 255;

// The double-vision offset the view moves toward its target.
struct GfxDoubleVision
{
    float deltaPerMS; // change of cur per millisecond
    float cur;
    float targ;
};

struct refdef_s
{
    int x; // the 3D viewport in real pixels
    int y;
    int width;
    int height;
    GfxViewport scissorViewport;
    bool useScissorViewport;
    float tanHalfFovX;
    float tanHalfFovY;
    float fov_x;
    float vieworg[3];
    float viewaxis[3][3];
    float viewOffset[3]; // the skeleton space's shift from the world
    float zNear;         // 0 selects the renderer's default near clip
    int time;
    int localClientNum;
    float blurRadius;
    float sunVisibility;
    int hideMatureContent;
    int splitscreen;
    int splitscreenUsesFullFrameBuffer;
    GfxDepthOfField dof;
    GfxPoison poisonFx;
    GfxCompositeFx waterSheetingFx;
    GfxCompositeFx flameFx;
    GfxLight primaryLights[MAX_SCENE_PRIMARY_LIGHTS];
    GfxDoubleVision doubleVision;
};
