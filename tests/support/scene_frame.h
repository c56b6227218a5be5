// A representative frame of the back end, built as the front end leaves one: a fixture world with three
// lightmaps, world surfaces, static models, simple water and a sun; one view whose lit, decal and emissive
// lists hold draw surfaces of all twelve surface types, sorted as the front end sorts its keys; a
// shadowable spot light with its shadow map on the lit list; a shadow-cookie caster list; the frame's fog;
// and stretch pics in the shared 2-D list. Its size is a parameter: a set is one draw surface or run of
// every kind, and a frame holds as many sets as asked.
//
// The materials' techniques either log their object set-ups (ObjSetupLog, nothing reaching the pipe's
// vertex stage) or are bound by name through the technique table's load hooks, so that the pipe carries the
// real set-ups and draws: model and world geometry is one triangle in GPU-visible memory.
//
// The frame needs the renderer started (its render targets, the render-work ring, the simple-water
// templates and the particle clouds' mesh) and the graphics defaults loaded for its 2-D material, as
// SceneFrame_StartRenderer leaves them. While it lives it is the renderer's world and its materials hold the
// first sorted-material slots; the draw method, the fog and the world's primary-light count are set for it
// and put back when it goes. A set is 20 draw surfaces (12 lit, 5 decal, 2 emissive, 1 caster).
#pragma once

#include "render/r_backend_data.h"
#include "render_back/rb_lit.h"
#include "support/backend_scene.h"

#include <memory>
#include <vector>

// The renderer as the module's start-up leaves it for a frame, the same in every process whatever ran
// before: the pipe and its GPU-visible ranges afresh, both banks rolled back to the static pools, the
// render-work ring, the renderer started and the graphics defaults loaded. Called once the settings are
// registered; the stop comes before they go.
void SceneFrame_StartRenderer();
void SceneFrame_StopRenderer();

struct SceneFrameSize
{
    int sets = 1;         // copies of the per-kind set; at most 250 (5,000 draw surfaces)
    int twoDCommands = 4; // stretch pics in the shared list; at most 341 (its 16 KB)
};

enum class SceneFrameSetUps
{
    LOG,   // every technique logs its object set-up and draws nothing
    BOUND, // every technique bound by its name to the table's set-ups
};

class SceneFrame
{
  public:
    // The frame of the draw method's lists: TECHNIQUE_LIT and TECHNIQUE_EMISSIVE for the standard method,
    // TECHNIQUE_UNLIT or TECHNIQUE_DEBUG_BUMPMAP for all three lists of the others.
    SceneFrame(const SceneFrameSize& size, SceneFrameSetUps setUps,
               GfxDrawSceneMethod method = GFX_DRAW_SCENE_STANDARD);
    ~SceneFrame();
    SceneFrame(const SceneFrame&) = delete;
    SceneFrame& operator=(const SceneFrame&) = delete;

    // The frame's data as the front end issues it (drawType 3: a new frame, executed and shown).
    GfxBackEndData* Issue();
    GfxBackEndData* Data() { return scene_.Data(); }
    GfxViewInfo* View() { return view_; }
    BackEndWorld& World() { return *world_; }
    // Draw surfaces of the three camera lists and of the caster list.
    unsigned int DrawSurfCount() const { return drawSurfCount_; }

    // Runs the frame whole, as the front end's issue of it does.
    void Run();

    struct Kind; // a material of the frame and its techniques

  private:
    void BuildWorld();
    void BuildMaterials(SceneFrameSetUps setUps);
    void BuildLight();
    void AddSet(int set, std::vector<GfxDrawSurf>& lit, std::vector<GfxDrawSurf>& decal,
                std::vector<GfxDrawSurf>& emissive, std::vector<GfxDrawSurf>& casters);
    void Add2D(int count);
    GfxDrawSurfListInfo List(std::vector<GfxDrawSurf>& keys, int baseTechType);

    BackEndScene scene_;
    std::unique_ptr<BackEndWorld> world_;
    GfxViewInfo* view_ = nullptr;
    GfxDrawSceneMethod method_;
    std::vector<std::unique_ptr<Kind>> kinds_;
    // Per set of the first ones: the objectIds of its records, which later sets name again.
    std::vector<std::vector<uint32_t>> records_;
    unsigned int drawSurfCount_ = 0;
    int sets_ = 0;

    // The frame's geometry records; the arrays and lists they name lie in GPU-visible memory.
    vrxComponent rigidComponent_{};
    vrxVtxDef rigidDef_{};
    vrxComponent skinnedComponents_[2]{};
    vrxVtxDef skinnedDef_{};
    XSurface rigidSurf_[2]{};
    XSurface skinnedSurf_{};
    XSurface smodelSurf_[2]{};
    std::vector<GfxSimpleWaterCell> waterCells_;
    std::vector<uint8_t> waterVis_;

    GfxImage attenuation_{};
    GfxImage spotShadowImage_{};
    GfxLightDef lightDef_{};
    GfxLight spot_{};
    GfxScaledPlacement placements_[4]{};

    // What the frame set and puts back.
    GfxDrawMethod savedMethod_{};
    Material* savedSorted_[32]{};
    unsigned int savedPrimaryLightCount_ = 0;
    int savedFogSet_ = 0;
};
