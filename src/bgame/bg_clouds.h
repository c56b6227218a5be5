// Cloud models floating above the world: layers read from a small text file per map, drifting with the
// global wind and wrapping around the world's bounds.
#pragma once

struct XModel;

constexpr int CLOUD_MAX_LAYERS = 16;
constexpr int CLOUD_MAX_CLOUDS = 128;
constexpr int CLOUD_MODEL_NAME_CHARS = 64; // 63 characters and the terminator

struct cgCloudLayer_t
{
    XModel* model;
    float cloudCover; // the fraction of the world's model-sized squares that gets a cloud
    float minHeight;
    float maxHeight;
    float minSpeed;
    float maxSpeed;
    float radius; // the model's
};

struct cgCloud_t
{
    float pos[3];
    float speed; // units per second
    float qsin;  // sine and cosine of the cloud's heading
    float qcos;
    cgCloudLayer_t* layer;
};

extern cgCloudLayer_t cgCloudLayers[CLOUD_MAX_LAYERS];
extern cgCloud_t cgClouds[CLOUD_MAX_CLOUDS];
extern int cgNumCloudLayers;
extern int cgNumClouds;
extern float cgCloudWorldMins[3];
extern float cgCloudWorldMaxs[3];
extern unsigned short cgCloudLightingHandle;

void CG_InitClouds();
void CG_LoadCloudSetup(const char* mapName);
// Reads the commands of a setup file's text; fileName names the parse session.
void CG_ParseCloudSetup(const char* fileName, const char* text);
void CG_AddClouds(const char* modelName, float cloudCover, float minHeight, float maxHeight, float minSpeed,
                  float maxSpeed);
void CG_UpdateClouds(int msec);
void CG_RenderClouds(int localClientNum);
float CG_GetCloudSunVisibility(const float* pos);
int CG_CloudSortFn(const void* a, const void* b);
