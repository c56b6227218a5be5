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
enum GfxLightType : unsigned char
{
    GFX_LIGHT_TYPE_NONE = 0,
    GFX_LIGHT_TYPE_DIR = 1,
    GFX_LIGHT_TYPE_SPOT = 2,
    GFX_LIGHT_TYPE_OMNI = 3,
};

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

// Bloom and the god rays.
struct GfxGlow
{
    float godRayPos[2];
    float bloomCutoff;
    float bloomDesaturation;
    float bloomIntensity;
    float radius;
    float rayExpansion;
    float rayIntensity;
    float rayFalloff;
    bool enabled;
};

// The motion blur of a moving view and the radial blur around a point of the screen.
struct GfxMotionBlur
{
    float viewDirPreviousFrame[3];
    float vieworgPreviousFrame[3];
    float direction[3];
    float radialBlurOrigin[4];
    float motionBlurMagnitude;
    float radialBlurMagnitude;
    int radialBlurStartMSec;
    int radialBlurCurrentTime;
    int radialBlurDuration;
    int radialBlurFadeOutTime;
    float blendWeight;
    int frameBasedEnabled;
    int hasSavedScreen;
    int radialBlurEnabled;
    int isViewDirUpdated;
};

// The film of a player being revived: one grade at the centre, another at the edge.
struct GfxReviveFx
{
    GfxFilm centerFilm;
    GfxFilm edgeFilm;
    float motionblurWeight;
    float blurRadius;
    int currentTime;
    bool hasProcessedSavedScreen;
    bool enabled;
};

// One 3-D view as the client game describes it.
struct refdef_s
{
    // The view's rectangle in display pixels; never negative (the scene parameters scale it unsigned).
    int x;
    int y;
    int width;
    int height;
    float tanHalfFovX;
    float tanHalfFovY;
    float fov_x;
    float vieworg[3];
    float yaw;
    float viewaxis[3][3]; // forward, left, up
    float viewOffset[3];  // the skeleton space's shift from the world
    int time;             // scene time, ms
    float zNear;          // 0 or less selects the renderer's default near clip
    float blurRadius;
    GfxDepthOfField dof;
    GfxFilm film;
    GfxGlow glow;
    GfxMotionBlur motionBlur;
    GfxCompositeFx flameFx;
    GfxReviveFx reviveFx;
    GfxCompositeFx waterSheetingFx;
    GfxPoison poisonFx;
    GfxDoubleVision doubleVision;
    float sunVisibility;
    GfxLight primaryLights[MAX_SCENE_PRIMARY_LIGHTS];
    GfxViewport scissorViewport; // display pixels
    bool useScissorViewport;
    int localClientNum;
    int hideMatureContent;
    int splitscreenUsesFullFrameBuffer;
    int splitscreen;
};
