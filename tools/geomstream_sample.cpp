// Sample group files from the model builders' geometry.
#include "tools/geomstream_sample.h"

#include "tools/geomstream_writer.h"
#include "tools/skin_builder.h"
#include "tools/xmodel_builder.h"
#include "vrx/vrx_vtx.h"

#include <deque>
#include <stdexcept>

// Turns each requested surface into made-up vertices sharing one triangle, runs them through the
// skinned or rigid builder, and hangs update batches on the resulting geometry if asked. The
// surface records are collected in request order and written as one group file. An out-of-range
// vertex count throws before anything is written.
std::vector<uint8_t> GeomStreamSampleFile(const std::vector<GeomStreamSampleSurface>& surfaces)
{
    // The writer reads the geometry through pointers: everything stays put until it is done.
    std::deque<XSurfaceGeometry> geometry;
    std::deque<GfxWiiSurface> wiiSurfs;
    std::deque<XSurface> xsurfs;
    std::deque<std::vector<vrxUpdate>> updates;
    std::deque<std::vector<vrxUpdateBatch>> batches;
    const uint16_t tri[3] = {0, 1, 2};
    std::vector<GeomStreamWriterSurface> written;
    for (const GeomStreamSampleSurface& s : surfaces)
    {
        // The triangle uses indices 0 to 2, hence at least three vertices; the upper bound keeps
        // the count within the uint16_t vertCount.
        if (s.vertCount < 3 || s.vertCount > 65535)
            throw std::invalid_argument("a sample surface has 3 to 65,535 vertices");
        XSurfaceGeometry& g = geometry.emplace_back();
        GfxWiiSurface* ws = &wiiSurfs.emplace_back();
        if (s.skinned)
        {
            std::vector<SkinVertex> verts(size_t(s.vertCount));
            for (int i = 0; i < s.vertCount; ++i)
            {
                verts[size_t(i)] = SkinVertex{};
                verts[size_t(i)].pos[0] = float(i);
                verts[size_t(i)].pos[1] = float(i % 7);
                verts[size_t(i)].nrm[2] = 1.0f;
                verts[size_t(i)].nbones = 1;
            }
            XSurface& surf = xsurfs.emplace_back();
            surf.vertCount = uint16_t(s.vertCount);
            surf.triCount = 1;
            surf.triIndices = const_cast<uint16_t*>(tri);
            XSurfaceBuildSkinnedGeometry(&surf, BuildSkinPool(verts, 4), &g);
            // The skinned path hands the writer the record inside the XSurface, which the xsurfs
            // deque keeps at a fixed address.
            ws = &surf.wiiSurf;
        }
        else
        {
            // Both arrays start zeroed, so only nonzero components are set: vertex 8 gets position
            // (8, 3, 0) and normal (0, 0, 1).
            std::vector<float> positions(size_t(s.vertCount) * 3), normals(size_t(s.vertCount) * 3);
            for (int i = 0; i < s.vertCount; ++i)
            {
                positions[size_t(i) * 3] = float(i);
                positions[size_t(i) * 3 + 1] = float(i % 5);
                normals[size_t(i) * 3 + 2] = 1.0f;
            }
            XBuildRigidGeometry((const float(*)[3])positions.data(), (const float(*)[3])normals.data(),
                                s.vertCount, tri, 1, &g, ws);
        }
        if (s.updates || s.singleUpdateBatches)
        {
            std::vector<vrxUpdate>& u =
                updates.emplace_back(std::vector<vrxUpdate>{{1, 0, 0x10}, {2, 0, 0x24}});
            std::vector<vrxUpdateBatch>& b = batches.emplace_back();
            // The second batch is deliberately empty, with a null pointer. With updates set and
            // singleUpdateBatches 3, b ends with five batches.
            if (s.updates)
                b = {{2, u.data()}, {0, nullptr}};
            for (int i = 0; i < s.singleUpdateBatches; ++i)
            {
                std::vector<vrxUpdate>& one = updates.emplace_back(1, vrxUpdate{3, 0, uint16_t(4 * i)});
                b.push_back({1, one.data()});
            }
            // Taken only once b is complete, since push_back can move its storage and change its
            // size.
            g.vtxDef.NBatches = uint16_t(b.size());
            g.vtxDef.Updates = b.data();
        }
        written.push_back({s.surfIndex, ws});
    }
    return GeomStream_WriteGroupFile(written);
}
