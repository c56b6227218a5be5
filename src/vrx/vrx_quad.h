// The quad node: a screen-space quad drawn as an inline primitive with a one-stage set-up of its own
// (the texture times the vertex colour, or the vertex colour alone).
#pragma once

#include "vrx/vrx_mat43.h"
#include "vrx/vrx_node.h"
#include "vrx/vrx_vtx.h"

#include <cstdint>

struct vrxTexture;

// What the quad reads of the scene being built: its UI-to-device and view-to-screen matrices, depth range
// and the animation frame of its textures.
struct vrxScene
{
    Mat43 UIToDevice;
    Mat43 ViewToScreen;
    float NearZ;
    float FarZ;
    uint32_t IFLFrame;
};

// The scene being built; quads draw against it.
extern vrxScene* vrxBuildScene;

struct vrxQuadVertex
{
    float X, Y; // UI coordinates
    float U, V;
    uint32_t Color; // red in the top byte, then green, blue, alpha
};

struct vrxQuad
{
    vrxQuadVertex Verts[4]; // in triangle-strip order
    float Z;                // view depth
    uint32_t MapFlags;      // the texture's bind flags
    uint64_t BlendMode;     // the packed blend word
    vrxTexture* Tex;        // null: the vertex colour alone
    vrxShaderFunc Shader;   // run before the commit when set
};

void vrxRenderQuad(vrxQuad* quad);

class vrxQuadNode : public vrxRenderNode
{
  public:
    vrxQuad Quad{};
    void Render() override;
};

float vrxPcScreen2ClipX(float x, vrxScene* scene);
float vrxPcScreen2ClipY(float y, vrxScene* scene);
