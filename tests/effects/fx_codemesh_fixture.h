// A frame's code mesh and scene for the effects' drawing tests, as the frame's start leaves them: index
// memory, vertex memory in the render-work ring, an empty scene. What the drawing wrote is read back
// decoded (the vertices are stored as the graphics pipe reads them, big-endian) together with the draw
// surfaces it added.
#pragma once

#include "vrx/vrx_fixture.h"

#include "effects/fx_beam.h"
#include "render/r_backend_data.h"
#include "render/r_codemesh.h"
#include "render/r_drawsurf.h"
#include "render/r_material.h"
#include "render/r_scene.h"
#include "render/r_warning.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace fxtest
{
// One code-mesh vertex as the drawing meant it: texture coordinates in their stored 8.8 form.
struct MeshVertex
{
    float xyz[3];
    uint8_t rgba[4];
    int16_t st[2];

    bool operator==(const MeshVertex& o) const
    {
        return std::memcmp(this, &o, sizeof(*this)) == 0;
    }
};

inline std::ostream& operator<<(std::ostream& os, const MeshVertex& v)
{
    return os << "(" << v.xyz[0] << " " << v.xyz[1] << " " << v.xyz[2] << " | " << int(v.rgba[0]) << " "
              << int(v.rgba[1]) << " " << int(v.rgba[2]) << " " << int(v.rgba[3]) << " | " << v.st[0] << " "
              << v.st[1] << ")";
}

inline MeshVertex DecodeMeshVertex(const GfxSpriteVertex& in)
{
    MeshVertex out{};
    for (int k = 0; k < 3; ++k)
    {
        const uint8_t* b = in.xyz + 4 * k;
        const uint32_t bits = (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
        out.xyz[k] = std::bit_cast<float>(bits);
    }
    std::memcpy(out.rgba, in.color, 4);
    for (int k = 0; k < 2; ++k)
        out.st[k] = (int16_t)(in.texCoord[2 * k] << 8 | in.texCoord[2 * k + 1]);
    return out;
}

// A stored texture coordinate of the value (nearest 1/256, as the vertex writer rounds).
inline int16_t St(float value)
{
    return R_PackTexCoord(value);
}

// One code-mesh draw surface as the renderer recorded it.
struct MeshBatch
{
    unsigned int triCount;
    std::vector<uint16_t> indices;
    unsigned int argOffset;
    unsigned int argCount;
};

class FxCodeMeshTest : public vrxtest::VrxRingWorkTest
{
  protected:
    static constexpr int INDEX_CAPACITY = 15360;
    static constexpr int VERTEX_CAPACITY = 4096;

    FxCodeMeshTest() : savedData_(frontEndDataOut), savedScene_(scene) {}

    void SetUp() override
    {
        SetUpRingWork(1024 * 1024);
        NewFrame();
        scene_ = std::make_unique<GfxScene>();
        scene = scene_.get();
        R_InitScene();
        warnings_.clear();
        r_warningHook = RecordWarning;
    }
    void TearDown() override
    {
        r_warningHook = nullptr;
        // A frame's beams, lights and sprites are begun afresh by the next frame's update; a test that
        // generates its verts without one must not draw what this one queued.
        FX_Beam_Begin();
        FX_PostLight_Begin();
        FX_SpriteBegin();
        frontEndDataOut = savedData_;
        scene = savedScene_;
        VrxRingWorkTest::TearDown();
    }

    // A new frame's code mesh: index memory of the given size, vertex memory of the given count.
    void NewFrame(int indexCapacity = INDEX_CAPACITY, int vertexCapacity = VERTEX_CAPACITY)
    {
        data_ = std::make_unique<GfxBackEndData>();
        indices_.assign((size_t)indexCapacity, 0);
        GfxMeshData& mesh = data_->codeMesh;
        mesh.ib.data = indices_.data();
        mesh.indices = indices_.data();
        mesh.totalIndexCount = (unsigned int)indexCapacity;
        mesh.vertSize = sizeof(GfxSpriteVertex);
        mesh.vb.total = vertexCapacity * (int)sizeof(GfxSpriteVertex);
        frontEndDataOut = data_.get();
    }

    // The vertices reserved so far, decoded.
    std::vector<MeshVertex> Vertices() const
    {
        const GfxMeshData& mesh = data_->codeMesh;
        std::vector<MeshVertex> out;
        const int count = mesh.vb.used / (int)sizeof(GfxSpriteVertex);
        for (int i = 0; i < count; ++i)
            out.push_back(DecodeMeshVertex(reinterpret_cast<const GfxSpriteVertex*>(mesh.vb.verts)[i]));
        return out;
    }
    // The indices reserved so far, in order.
    std::vector<uint16_t> Indices() const
    {
        const GfxMeshData& mesh = data_->codeMesh;
        return std::vector<uint16_t>(mesh.indices, mesh.indices + mesh.indexCount);
    }
    // The code-mesh draw surfaces added so far, each with its indices.
    std::vector<MeshBatch> Batches() const
    {
        std::vector<MeshBatch> out;
        const int count = std::min(data_->codeMeshCount, GFX_CODE_MESH_LIMIT);
        for (int i = 0; i < count; ++i)
        {
            const FxCodeMeshData& m = data_->codeMeshes[i];
            out.push_back({m.triCount, std::vector<uint16_t>(m.indices, m.indices + 3 * m.triCount), m.argOffset,
                           m.argCount});
        }
        return out;
    }
    // The shader arguments of slot i.
    const float* Args(unsigned int slot) const { return data_->codeMeshArgs[slot]; }

    // A material the code mesh accepts as an effect's (emissive, sort key 48 goes to the second stage).
    static Material FxMaterial(const char* name, uint8_t sortKey = 5)
    {
        Material m = {};
        m.info.name = name;
        m.info.sortKey = sortKey;
        m.info.drawSurf = R_MaterialTemplateKey(sortKey, 77, 0);
        return m;
    }

    static void RecordWarning(GfxWarningType type) { warnings_.push_back(type); }

    static inline std::vector<GfxWarningType> warnings_;
    GfxBackEndData* savedData_;
    GfxScene* savedScene_;
    std::unique_ptr<GfxBackEndData> data_;
    std::unique_ptr<GfxScene> scene_;
    std::vector<uint16_t> indices_;
};
} // namespace fxtest
