// A 3-D scene's back-end data for tests, written as the front end writes it: draw-surface keys packed with
// the key's field helpers, the packed world-surface and static-model lists of the primitive buffer, model,
// flag and brush-model records of the surface buffer, code meshes, particle clouds and scene entities;
// a world with lightmaps, surfaces, static models and a sun; and a technique whose object set-up logs what
// every draw was given.
#pragma once

#include "render/r_backend_data.h"
#include "render/r_drawsurf.h"
#include "render/r_entity_surfs.h"
#include "render/r_model_skin.h"
#include "render/r_world.h"
#include "render_back/rb_state.h"
#include "support/backend_data.h"

#include <cstdint>
#include <memory>
#include <vector>

struct GfxImage;
struct Material;
struct MaterialTechnique;

// The fields of a key; the rest of the 64 bits stay 0.
struct DrawSurfFields
{
    uint32_t surfType = SF_TRIANGLES;
    uint32_t materialSortedIndex = 0;
    uint32_t objectId = 0;
    uint32_t customIndex = 0;
    uint32_t fade = 0;
    uint32_t receiveShadow = 0;
    uint32_t primarySortKey = 0;
    uint32_t dlights = 0;
};
GfxDrawSurf BackEndKey(const DrawSurfFields& fields);

// A loaded world as the back end reads it: lightmap images, surfaces (each with a resident vertex
// definition of no arrays unless a test gives its own), static-model draw instances and a sun light.
// Installed as the renderer's world while it lives.
class BackEndWorld
{
  public:
    BackEndWorld(int lightmapCount, unsigned int surfaceCount, unsigned int smodelCount);
    ~BackEndWorld();
    BackEndWorld(const BackEndWorld&) = delete;
    BackEndWorld& operator=(const BackEndWorld&) = delete;

    GfxWorld* World() { return world_.get(); }
    GfxImage* Lightmap(int i) { return &lightmapImages_[size_t(i)]; }
    GfxSurface& Surface(unsigned int i) { return surfaces_[i]; }
    GfxStaticModelDrawInst& SModel(unsigned int i) { return smodels_[i]; }
    GfxLight& Sun() { return sun_; }

  private:
    std::unique_ptr<GfxWorld> world_;
    std::vector<GfxImage> lightmapImages_;
    std::vector<GfxImage*> lightmaps_;
    std::vector<GfxSurface> surfaces_;
    std::vector<GfxStaticModelDrawInst> smodels_;
    vrxVtxDef surfaceDef_{};
    GfxLight sun_{};
    GfxWorld* previous_;
};

// One frame's back-end data with the scene's records, appended as the front end appends them.
class BackEndScene
{
  public:
    BackEndScene();

    GfxBackEndData* Data() { return frame_.Data(); }
    BackEndDataWriter& Frame() { return frame_; }

    // A packed world-surface list of these groups; the word position its key's objectId names.
    uint32_t AddBspList(const std::vector<std::vector<uint16_t>>& groups);
    struct SModelGroup
    {
        XSurface* surface;
        std::vector<uint16_t> instances;
    };
    // A packed static-model list; its surfaces go into the frame's table as the writer puts them there.
    uint32_t AddSModelList(const std::vector<SModelGroup>& groups);
    // The word position the next list will start at.
    uint32_t PrimDrawSurfPos() const { return primPos_; }

    // Surface-buffer records at 8-byte positions; each returns the objectId that names it.
    uint32_t AddRigid(XSurface* surface, const GfxScaledPlacement& placement, uint16_t gfxEntIndex = 0);
    uint32_t AddSkinned(XSurface* surface, void* skinnedVert, const float* lightingOrigin,
                        uint16_t gfxEntIndex = 0);
    // A brush model's placement and one record per surface; the objectIds of the surfaces' records.
    std::vector<uint32_t> AddBModel(const GfxScaledPlacement& placement,
                                    const std::vector<const GfxSurface*>& surfaces);

    // Keys appended to the frame's draw-surface array, as a list of the given base technique type for the
    // first view.
    GfxDrawSurfListInfo AddList(const std::vector<GfxDrawSurf>& keys, int baseTechType, int cameraView);

    // A scene entity: its index in the frame's entity records (0 stays none).
    uint16_t AddEntity(unsigned int renderFxFlags, float materialTime, float burnAmount = 0.0f,
                       float wetness = 0.0f);
    uint32_t AddCodeMesh(const GfxWiiSurface& surface);
    uint32_t AddCloud(const GfxParticleCloud& cloud);

  private:
    void WritePrim(uint32_t word);
    unsigned char* ReserveSurfs(size_t bytes);

    BackEndDataWriter frame_;
    uint32_t primPos_ = 0;
};

// A technique whose object set-up logs each call and accepts none, so that nothing reaches the pipe's
// vertex stage; a surface that is not resident never reaches it.
struct ObjSetupCall
{
    int surfaces;
    bool matrixGiven; // the draw's own world matrix, not the source state's
    bool matrixNull;  // no matrix: the pipe already holds the source state's
    GfxMatrix world;  // the matrix given, else the source state's active world matrix
    const GfxImage* lightmap;
    float lightingOrigin[3];
    int lightSetting; // the fourth word of the lighting origin's code constant
    unsigned int depthHackFlags;
    int depthRangeType;
    const GfxScaledPlacement* placement;
    const Material* material; // the run's, as its set-up recorded it
    int techType;
};

MaterialTechnique* ObjSetupLogTechnique();
std::vector<ObjSetupCall>& ObjSetupLog();
// Called from inside each logged set-up, for a test that looks at what the draw's surroundings hold.
extern void (*objSetupLogProbe)(const GfxCmdBufContext& context);
