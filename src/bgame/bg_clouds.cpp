// Cloud models above the world. The client game loads a map's layers at start, the engine frame moves
// them and the scene adds them.
#include "bgame/bg_clouds.h"

#include "anim/xmodel.h"
#include "bgame/bg_wind.h"
#include "collision/cm_world.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/info_string.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "render/render.h"
#include "render_back/render_back.h"

#include <cmath>
#include <cstdlib>

// Each cloud keeps a pointer into this array, so a layer must stay in its slot for as long as
// clouds refer to it.
cgCloudLayer_t cgCloudLayers[CLOUD_MAX_LAYERS];
// The first cgNumClouds entries are live, ordered from the highest to the lowest.
cgCloud_t cgClouds[CLOUD_MAX_CLOUDS];
int cgNumCloudLayers;
int cgNumClouds;
float cgCloudWorldMins[3];
float cgCloudWorldMaxs[3];
unsigned short cgCloudLightingHandle;

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr int kFileNameChars = 64;
} // namespace

// Resetting the two counts is enough: the loops over clouds stop at cgNumClouds, and CG_AddClouds
// overwrites the old entries.
void CG_InitClouds()
{
    cgNumCloudLayers = 0;
    cgNumClouds = 0;
}

// Puts the higher cloud first: heights 3000 and 2000 give -1, equal heights give 0.
int CG_CloudSortFn(const void* a, const void* b)
{
    const float za = static_cast<const cgCloud_t*>(a)->pos[2];
    const float zb = static_cast<const cgCloud_t*>(b)->pos[2];
    if (za > zb)
        return -1;
    return za < zb ? 1 : 0;
}

// Adds a whole layer or nothing. The layer slot is taken only after the cloud count has passed its
// checks, so a refused layer leaves both counts as they were.
void CG_AddClouds(const char* modelName, float cloudCover, float minHeight, float maxHeight, float minSpeed,
                  float maxSpeed)
{
    XModel* model = R_RegisterModel(modelName);
    if (cgNumCloudLayers == CLOUD_MAX_LAYERS)
    {
        Com_PrintWarning(CON_CHANNEL_ERROR, "Too many damn cloud layers.");
        return;
    }
    // A model that did not load has no radius either.
    const float radius = model ? model->radius : 0.0f;
    if (!(radius > 0.0f))
    {
        Com_PrintWarning(CON_CHANNEL_ERROR, "Bad cloud model.");
        return;
    }

    CM_GetWorldBounds(cgCloudWorldMins, cgCloudWorldMaxs);
    float size[3];
    for (int k = 0; k < 3; ++k)
        size[k] = cgCloudWorldMaxs[k] - cgCloudWorldMins[k];
    // The area is the middle of the world in x and y, then half of its shorter side.
    float area[4] = {cgCloudWorldMins[0] + size[0] / 2.0f, cgCloudWorldMins[1] + size[1] / 2.0f,
                     std::fmin(size[0] / 2.0f, size[1] / 2.0f), 0.0f};
    R_SetCloudArea(area);

    // Counted in double: a tiny radius or a huge cover must not overflow an int.
    const double nx = std::trunc(static_cast<double>(size[0] / radius));
    const double ny = std::trunc(static_cast<double>(size[1] / radius));
    // A world of 10000 by 8000 units with a model radius of 500 has 20 by 16 squares; a cover of
    // 0.25 makes 80 clouds.
    const double count = std::trunc(static_cast<double>(cloudCover) * nx * ny);
    if (!(count > 0.0))
        return;
    // With 100 clouds present, a layer of 40 is refused whole. The sum stays in double, so the
    // conversion to int further down only sees counts of at most 128.
    if (cgNumClouds + count > CLOUD_MAX_CLOUDS)
    {
        Com_PrintWarning(CON_CHANNEL_ERROR, "Gosh darnit, you're using too many clouds.");
        return;
    }

    cgCloudLayer_t* layer = &cgCloudLayers[cgNumCloudLayers++];
    *layer = {model, cloudCover, minHeight, maxHeight, minSpeed, maxSpeed, radius};
    const int added = static_cast<int>(count);
    for (int i = 0; i < added; ++i)
    {
        cgCloud_t& cloud = cgClouds[cgNumClouds++];
        cloud.layer = layer;
        cloud.pos[0] = flrand(cgCloudWorldMins[0], cgCloudWorldMaxs[0]);
        cloud.pos[1] = flrand(cgCloudWorldMins[1], cgCloudWorldMaxs[1]);
        cloud.pos[2] = flrand(minHeight, maxHeight);
        cloud.speed = flrand(minSpeed, maxSpeed);
        const float angle = flrand(0.0f, kTwoPi);
        cloud.qsin = std::sin(angle);
        cloud.qcos = std::cos(angle);
    }
    // Sorting moves the clouds but not the layers, so the layer pointers stay valid.
    std::qsort(cgClouds, static_cast<size_t>(cgNumClouds), sizeof(cgCloud_t), CG_CloudSortFn);
}

// Each command is addCloudLayer, a model name, then cover, lowest and highest height, lowest and
// highest speed. An unknown word ends the parse, but the layers added before it remain.
void CG_ParseCloudSetup(const char* fileName, const char* text)
{
    ParseSessionScope session(fileName);
    for (;;)
    {
        const char* token = Com_Parse(&text);
        if (!token[0])
            return;
        if (I_stricmp(token, "addCloudLayer"))
        {
            Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: Unknown cloud command \"%s\"\n", token);
            return;
        }
        // A longer name keeps its first 63 characters, as the name buffer holds them.
        char modelName[CLOUD_MODEL_NAME_CHARS];
        I_strncpyz(modelName, Com_Parse(&text), sizeof(modelName));
        float numbers[5];
        for (float& number : numbers)
            number = static_cast<float>(atof(Com_Parse(&text)));
        CG_AddClouds(modelName, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]);
    }
}

// The old clouds go first, so a map without a cloud file ends up with none. The folder and the
// extension take 13 of the 63 characters, which leaves 50 for the map name.
void CG_LoadCloudSetup(const char* mapName)
{
    CG_InitClouds();
    char fileName[kFileNameChars];
    if (Com_sprintf(fileName, sizeof(fileName), "clouds/%s.cloud", mapName) < 0)
        return; // no file can have a name that long
    RawTextScope file{Com_LoadRawTextFile(fileName)};
    if (file.text)
        CG_ParseCloudSetup(fileName, file.text);
}

void CG_UpdateClouds(int msec)
{
    float wind[3];
    BG_GetGlobalWind(wind);
    // Without its vertical part the wind cannot change a cloud's height, so the order made by
    // CG_AddClouds still holds.
    wind[2] = 0.0f;
    float dir[3];
    Vec3NormalizeTo(wind, dir);
    const float t = static_cast<float>(msec) / 1000.0f;
    float size[2];
    for (int k = 0; k < 2; ++k)
        size[k] = cgCloudWorldMaxs[k] - cgCloudWorldMins[k];
    for (int i = 0; i < cgNumClouds; ++i)
    {
        cgCloud_t& cloud = cgClouds[i];
        // The wind gives only the direction; the pace is the cloud's own speed.
        for (int k = 0; k < 3; ++k)
            cloud.pos[k] += dir[k] * cloud.speed * t;
        const float r = cloud.layer->radius;
        for (int k = 0; k < 2; ++k)
        {
            // A cloud leaves and returns a full radius outside the bounds, so it does not pop in
            // or out at the edge. With bounds 0 to 1000 and radius 100, -101 becomes 1099.
            if (cloud.pos[k] < cgCloudWorldMins[k] - r)
                cloud.pos[k] += size[k] + 2.0f * r;
        }
        for (int k = 0; k < 2; ++k)
        {
            if (cloud.pos[k] > cgCloudWorldMaxs[k] + r)
                cloud.pos[k] -= size[k] + 2.0f * r;
        }
    }
}

void CG_RenderClouds(int localClientNum)
{
    for (int i = 0; i < cgNumClouds; ++i)
    {
        const cgCloud_t& cloud = cgClouds[i];
        GfxScaledPlacement placement = {};
        // Sine and cosine of one angle form a unit quaternion, so nothing has to be normalised
        // here.
        placement.base.quat[2] = cloud.qsin;
        placement.base.quat[3] = cloud.qcos;
        for (int k = 0; k < 3; ++k)
            placement.base.origin[k] = cloud.pos[k];
        placement.scale = 1.0f;
        // All clouds share the one lighting handle.
        R_FilterXModelIntoScene(cloud.layer->model, &placement, 0, &cgCloudLightingHandle);
    }
}

float CG_GetCloudSunVisibility(const float* pos)
{
    return 1.0f;
}
