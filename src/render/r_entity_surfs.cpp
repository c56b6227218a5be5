// The camera's draw surfaces of the scene's entities. Each key starts from its material's template and
// takes the surface type, the light bits, the custom index (lightmap for brushes; shadow receiver and burnt
// for models) and the record's number; a depth-hacked surface sorts one step earlier. A full stage list
// drops what does not fit.
#include "render/r_entity_surfs.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "core/dvar.h"
#include "render/r_backend_data.h"
#include "render/r_drawsurf.h"
#include "render/r_dvars.h"
#include "render/r_material_query.h"
#include "render/r_model_skin.h"
#include "render/r_scene.h"
#include "render/r_warning.h"
#include "render/r_world.h"

#include <cstring>

namespace
{
constexpr unsigned int RENDER_FX_DEPTH_HACK = 0x2;
constexpr unsigned int RENDER_FX_SHADOW_RECEIVER = 0x100;
constexpr uint8_t MTL_GAMEFLAG_FLAG = 0x10;

// A record's id is its byte offset in the frame's surface buffer divided by 4, so a record must
// start on a 4-byte boundary: offset 240 gives id 60. The camera functions undo this with 4 *
// info->surfId. The id keeps 16 bits, which makes it unique only for records that start within the
// buffer's first 262144 bytes.
uint16_t SurfId(const unsigned char* record)
{
    return static_cast<uint16_t>((record - frontEndDataOut->surfsBuffer) / 4);
}

// Reads the word by copy, since at this point it is not known which record type the bytes hold.
int32_t FirstWord(const unsigned char* record)
{
    int32_t word;
    std::memcpy(&word, record, sizeof(word));
    return word;
}

// The size of the record that starts with this word.
int RecordBytes(int32_t firstWord)
{
    if (firstWord == MODEL_SURF_HIDDEN)
        return MODEL_SURF_HIDDEN_BYTES;
    if (firstWord == MODEL_SURF_RIGID)
        return static_cast<int>(sizeof(GfxModelRigidSurface));
    // A first word that is neither marker belongs to a skinned surface, which has no marker of its
    // own.
    return static_cast<int>(sizeof(GfxModelSkinnedSurface));
}

// Entity record 0 is no record: it never burns.
bool IsBurnt(unsigned int gfxEntIndex)
{
    if (!gfxEntIndex)
        return false;
    // While the override is enabled, its one amount replaces the burn amount of every entity but
    // record 0, so an override of 0 shows them all unburnt.
    const float amount = r_vntr_override_enable->current.enabled
                             ? r_vntr_override_characterCharredAmount->current.value
                             : frontEndDataOut->gfxEnts[gfxEntIndex].destructibleBurnAmount;
    return amount > 0.0f;
}

// Packs two independent bits: receiver adds 1 and burnt adds 2, so a burnt receiver gets 3 and a
// burnt non-receiver 2.
unsigned int ModelCustomIndex(bool receiver, bool burnt)
{
    return (receiver ? 1u : 0u) + (burnt ? 2u : 0u);
}

// Builds on a copy of the material's template, so the material itself stays unchanged. depthHack
// must be 0 or 1, because it is subtracted from the primary sort key: a template key of 12 becomes
// 11. The light bits are left as the template has them; the camera functions set them afterwards.
GfxDrawSurf ModelKey(const Material* material, int depthHack, unsigned int surfType, unsigned int customIndex,
                     uint16_t surfId)
{
    GfxDrawSurf key = material->info.drawSurf;
    key = R_DrawSurfSet(key, DRAWSURF_PRIMARY_SORT_KEY,
                        R_DrawSurfPrimarySortKey(key) - static_cast<unsigned>(depthHack));
    key = R_DrawSurfSet(key, DRAWSURF_SURF_TYPE, surfType);
    key = R_DrawSurfSet(key, DRAWSURF_CUSTOM_INDEX, customIndex);
    key = R_DrawSurfSet(key, DRAWSURF_OBJECT_ID, surfId);
    return key;
}

// A loaded model's surface may name no material (the sample zones' models carry none): it is drawn with
// the default material, and gets no key when there is none either.
const Material* SurfaceMaterial(Material* const* materials, int i)
{
    return materials[i] ? materials[i] : R_DefaultMaterial();
}

void ReportFull()
{
    R_WarnOncePerFrame(R_WARN_DRAW_SURF_STAGE_FULL);
}

// What the first entity record of an animated object says of all its surfaces.
struct ObjectFlags
{
    int depthHack;
    bool receiver;
};

// Entity record 0 gives neither flag. The receiver bit also needs sc_enable, so switching that off
// clears the receiver bit from the keys of animated objects.
ObjectFlags FirstEntityFlags(const GfxSceneEntity* sceneEnt)
{
    if (!sceneEnt->gfxEntIndex)
        return {0, false};
    const unsigned int fx = frontEndDataOut->gfxEnts[sceneEnt->gfxEntIndex].renderFxFlags;
    return {(fx & RENDER_FX_DEPTH_HACK) ? 1 : 0,
            sc_enable->current.enabled && (fx & RENDER_FX_SHADOW_RECEIVER)};
}

// altXModelIndex counts from one, with 0 for no alternate model. A value of 3 makes model 2 use
// gfxEntIndex2, while the other models keep gfxEntIndex.
unsigned int ModelEntityIndex(const GfxSceneEntity* sceneEnt, int modelIndex)
{
    return sceneEnt->altXModelIndex && modelIndex == sceneEnt->altXModelIndex - 1 ? sceneEnt->gfxEntIndex2
                                                                                  : sceneEnt->gfxEntIndex;
}
} // namespace

void R_AddBModelSurfacesCamera(BModelDrawInfo* info, const GfxBrushModel* bmodel, GfxDrawSurf** drawSurfs,
                               GfxDrawSurf** lastDrawSurfs, float burnAmount, float fadeAmount,
                               int dlightBits)
{
    unsigned char* at = frontEndDataOut->surfsBuffer + 4 * info->surfId;
    // The step to the next record is in the loop header, so a surface skipped by continue still
    // moves the walk on and records stay matched to surfaces.
    for (unsigned int i = 0; i < bmodel->surfaceCount; ++i, at += sizeof(BModelSurface))
    {
        auto* record = reinterpret_cast<BModelSurface*>(at);
        const Material* material = record->surf->material;
        const uint8_t region = material->cameraRegion;
        if (region == CAMERA_REGION_NONE)
            continue;
        // The check comes before any write, so a surface that is dropped leaves its record as it
        // was. Returning also drops the remaining surfaces, even those bound for another region's
        // list.
        if (drawSurfs[region] >= lastDrawSurfs[region])
        {
            ReportFull();
            return;
        }
        // Burn and fade travel in the record, not in the key; the key only carries the id by which
        // the record is found.
        record->bmodelBurnAmt = burnAmount;
        record->bmodelFadeAmt = fadeAmount;
        GfxDrawSurf key = material->info.drawSurf;
        key = R_DrawSurfSet(key, DRAWSURF_SURF_TYPE, SF_BMODEL);
        key = R_DrawSurfSet(key, DRAWSURF_DLIGHTS, static_cast<uint32_t>(dlightBits));
        key = R_DrawSurfSet(key, DRAWSURF_CUSTOM_INDEX, record->surf->lightmapIndex);
        key = R_DrawSurfSet(key, DRAWSURF_OBJECT_ID, SurfId(at));
        *drawSurfs[region]++ = key;
    }
}

void R_AddXModelSurfacesCamera(XModelDrawInfo* info, const XModel* model, float*, unsigned int gfxEntIndex,
                               int isShadowReceiver, int depthHack, GfxDrawSurf** drawSurfs,
                               GfxDrawSurf** lastDrawSurfs, int dlightBits)
{
    const int lod = info->lod;
    const int count = XModelGetSurfCount(model, lod);
    Material* const* materials = XModelGetSkins(model, lod);
    const unsigned int customIndex = ModelCustomIndex(isShadowReceiver != 0, IsBurnt(gfxEntIndex));
    unsigned char* at = frontEndDataOut->surfsBuffer + 4 * info->surfId;
    for (int i = 0; i < count; ++i)
    {
        const int32_t word = FirstWord(at);
        // A hidden surface has a short record but still takes its place in the material array, so
        // i advances along with it.
        if (word == MODEL_SURF_HIDDEN)
        {
            at += MODEL_SURF_HIDDEN_BYTES;
            continue;
        }
        unsigned char* const record = at;
        // The walk moves on before the material checks, so that each continue below leaves it at
        // the next record. Every record here that is not hidden is stepped over as a rigid one.
        at += sizeof(GfxModelRigidSurface);
        const Material* material = SurfaceMaterial(materials, i);
        if (!material)
            continue;
        const uint8_t region = material->cameraRegion;
        if (region == CAMERA_REGION_NONE)
            continue;
        if (drawSurfs[region] >= lastDrawSurfs[region])
        {
            ReportFull();
            return;
        }
        auto* rigid = reinterpret_cast<GfxModelRigidSurface*>(record);
        // The record takes the entity number here, at the time its key is made, and a cleared
        // lighting handle with it.
        rigid->surf.info.gfxEntIndex = static_cast<uint16_t>(gfxEntIndex);
        rigid->surf.info.lightingHandle = 0;
        const unsigned int surfType =
            (material->info.gameFlags & MTL_GAMEFLAG_FLAG) ? SF_SIMPLE_FLAG : SF_XMODEL_RIGID;
        GfxDrawSurf key = ModelKey(material, depthHack, surfType, customIndex, SurfId(record));
        key = R_DrawSurfSet(key, DRAWSURF_DLIGHTS, static_cast<uint32_t>(dlightBits));
        *drawSurfs[region]++ = key;
    }
}

void R_AddDObjSurfacesCamera(GfxSceneEntity* sceneEnt, GfxDrawSurf** drawSurfs, GfxDrawSurf** lastDrawSurfs,
                             int dlightBits)
{
    // A null pointer means the object has no surface records to walk, so the lists stay untouched.
    auto* at = static_cast<unsigned char*>(sceneEnt->cull.skinnedSurfs);
    if (!at)
        return;
    const ObjectFlags flags = FirstEntityFlags(sceneEnt);
    const DObj_s* obj = sceneEnt->obj;
    const int modelCount = DObjGetNumModels(obj);
    for (int m = 0; m < modelCount; ++m)
    {
        const unsigned int entIndex = ModelEntityIndex(sceneEnt, m);
        const int lod = sceneEnt->cull.lods[m];
        // A model with a negative level of detail is passed over without moving the walk: the
        // records are read as if it had put none in the buffer.
        if (lod < 0)
            continue;
        const XModel* model = DObjGetModel(obj, m);
        const int count = XModelGetSurfCount(model, lod);
        Material* const* materials = XModelGetSkins(model, lod);
        // The receiver bit is shared by the whole object, but the burnt bit is looked up for each
        // model, so an alternate model can be charred while the rest is not.
        const unsigned int customIndex = ModelCustomIndex(flags.receiver, IsBurnt(entIndex));
        // A full list drops the rest of the model; its records are still walked to reach the next model's.
        bool full = false;
        for (int i = 0; i < count; ++i)
        {
            const int32_t word = FirstWord(at);
            unsigned char* const record = at;
            at += RecordBytes(word);
            // The size has already been added, so hidden and dropped surfaces alike leave the walk
            // at the next record.
            if (word == MODEL_SURF_HIDDEN || full)
                continue;
            const Material* material = SurfaceMaterial(materials, i);
            if (!material)
                continue;
            const uint8_t region = material->cameraRegion;
            if (region == CAMERA_REGION_NONE)
                continue;
            if (drawSurfs[region] >= lastDrawSurfs[region])
            {
                ReportFull();
                full = true;
                continue;
            }
            // Rigid and skinned records are both filled through the skinned type; only the surface
            // type in the key tells them apart.
            auto* surf = reinterpret_cast<GfxModelSkinnedSurface*>(record);
            surf->info.gfxEntIndex = static_cast<uint16_t>(entIndex);
            surf->info.lightingHandle = 0;
            std::memcpy(surf->lightingOrigin, sceneEnt->lightingOrigin, sizeof(surf->lightingOrigin));
            const unsigned int surfType = word == MODEL_SURF_RIGID ? SF_XMODEL_RIGID : SF_XMODEL_SKINNED;
            GfxDrawSurf key = ModelKey(material, flags.depthHack, surfType, customIndex, SurfId(record));
            key = R_DrawSurfSet(key, DRAWSURF_DLIGHTS, static_cast<uint32_t>(dlightBits));
            *drawSurfs[region]++ = key;
        }
    }
}

// Walks the records as the camera pass does, but only reads them. It picks surfaces by technique
// instead of camera region, fills a single list and leaves the template's light bits in the key.
GfxDrawSurf* R_AddDObjSurfaces(GfxSceneEntity* sceneEnt, MaterialTechniqueType techType,
                               GfxDrawSurf* drawSurf, GfxDrawSurf* lastDrawSurf)
{
    const auto* at = static_cast<const unsigned char*>(sceneEnt->cull.skinnedSurfs);
    if (!at)
        return drawSurf;
    const ObjectFlags flags = FirstEntityFlags(sceneEnt);
    // A caster never receives; its burnt bit is the first entity record's for every model.
    const unsigned int customIndex = ModelCustomIndex(false, IsBurnt(sceneEnt->gfxEntIndex));
    const DObj_s* obj = sceneEnt->obj;
    const int modelCount = DObjGetNumModels(obj);
    for (int m = 0; m < modelCount; ++m)
    {
        const int lod = sceneEnt->cull.lods[m];
        if (lod < 0)
            continue;
        const XModel* model = DObjGetModel(obj, m);
        const int count = XModelGetSurfCount(model, lod);
        Material* const* materials = XModelGetSkins(model, lod);
        bool full = false;
        for (int i = 0; i < count; ++i)
        {
            const int32_t word = FirstWord(at);
            const unsigned char* const record = at;
            at += RecordBytes(word);
            if (word == MODEL_SURF_HIDDEN || full)
                continue;
            const Material* material = SurfaceMaterial(materials, i);
            // All three links are tested in turn, since a material may have no technique set and a
            // set may have no technique of this type.
            if (!material || !material->techniqueSet || !material->techniqueSet->techniques[techType])
                continue;
            if (drawSurf >= lastDrawSurf)
            {
                ReportFull();
                full = true;
                continue;
            }
            const unsigned int surfType = word == MODEL_SURF_RIGID ? SF_XMODEL_RIGID : SF_XMODEL_SKINNED;
            *drawSurf++ = ModelKey(material, flags.depthHack, surfType, customIndex, SurfId(record));
        }
    }
    // Equals the drawSurf passed in when no surface was added, so the caller can chain calls over
    // several objects.
    return drawSurf;
}
