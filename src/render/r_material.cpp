// Materials as the renderer sees them: registration through the asset database, the built-in materials,
// the scorch and sidebar images, and the sorted table whose order fixes each material's template key.
#include "render/r_material.h"

#include "core/com_print.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "render/r_backend_data.h"
#include "render/r_draw2d.h"
#include "render/r_material_query.h"
#include "render/render.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Looks materials up by name through the asset database and keeps the shared results in rgm, where
// the rest of the renderer finds them. Material_Init fills the built-in slots; the scorch and
// sidebar set-up keeps just the first image of each material it registers. Lookups by name funnel
// through Material_Register, so a test hook installed below it sees them too. Material_Sort then
// orders the loaded materials with Material_Compare and writes each one's position into its
// draw-surface key, which makes that key valid only for the latest sort. The remaining functions
// answer questions about a single material from its technique set, flags and tables.
r_material_globals_t rgm;

// Entry 0 has to stay the default material: Material_RegisterHandle asks for it by index while
// rgm.defaultMaterial is still null. A new name goes at the same position here and in
// s_builtInMaterials.
const char* const g_builtInMaterialNames[BUILTIN_MATERIAL_COUNT] = {
    "$default",
    "white",
    "$additive",
    "$additive_nodepth",
    "$glare_blind",
    "$point",
    "$line",
    "$line_nodepth",
    "light_corona",
    "clear_alpha",
    "clear_alpha_stencil",
    "depthprepass",
    "shadowclear",
    "shadowcookieoverlay",
    "shadowcookieblur",
    "shadowcaster",
    "shadowoverlay",
    "stencilshadow",
    "stencildisplay",
    "floatz_display",
    "shellshock",
    "shellshock_flashed",
    "color_channel_mixer",
    "frame_color_debug",
    "frame_alpha_debug",
    "feedbackblend",
    "feedbackfilmblend",
    "feedbackreplace",
    "cinematic",
    "flamethrowerfx_color_distort_overlay_bloom",
    "watersheeting_color_distort_blur",
    "water_droplet",
    "revivefx",
    "postfx_color",
    "postfx",
    "glow_consistent_setup",
    "glow_apply_bloom",
    "glow_godrays",
    "filter_symmetric_1",
    "filter_symmetric_2",
    "filter_symmetric_3",
    "filter_symmetric_4",
    "filter_symmetric_5",
    "filter_symmetric_6",
    "filter_symmetric_7",
    "filter_symmetric_8",
    "pixel_cost_add_depth_always",
    "pixel_cost_add_depth_disable",
    "pixel_cost_add_depth_equal",
    "pixel_cost_add_depth_less",
    "pixel_cost_add_depthwrite",
    "pixel_cost_add_nodepthwrite",
    "pixel_cost_color_code",
    "poison",
    "rope",
};
static_assert(std::size(g_builtInMaterialNames) == BUILTIN_MATERIAL_COUNT);

// Entry 0 is the fallback image for the others, so it has to stay first. The position of a name is
// also the index of its image in rgm.terrain_scorch_images.
const char* const g_terrainScorchMaterialNames[TERRAIN_SCORCH_COUNT] = {
    "terrain_scorch_default",   "terrain_scorch_bark",         "terrain_scorch_brick",
    "terrain_scorch_carpet",    "terrain_scorch_cloth",        "terrain_scorch_concrete",
    "terrain_scorch_dirt",      "terrain_scorch_flesh",        "terrain_scorch_foliage",
    "terrain_scorch_glass",     "terrain_scorch_grass",        "terrain_scorch_gravel",
    "terrain_scorch_ice",       "terrain_scorch_metal",        "terrain_scorch_mud",
    "terrain_scorch_paper",     "terrain_scorch_plaster",      "terrain_scorch_rock",
    "terrain_scorch_sand",      "terrain_scorch_snow",         "terrain_scorch_water",
    "terrain_scorch_wood",      "terrain_scorch_asphalt",      "terrain_scorch_ceramic",
    "terrain_scorch_plastic",   "terrain_scorch_rubber",       "terrain_scorch_cushion",
    "terrain_scorch_fruit",     "terrain_scorch_paintedmetal", "terrain_scorch_player",
    "terrain_scorch_tallgrass",
};
static_assert(std::size(g_terrainScorchMaterialNames) == TERRAIN_SCORCH_COUNT);

namespace
{
// Ties a material name to the address of the rgm pointer that receives it, so that one loop can
// fill pointers scattered over the struct as well as elements of its filter array.
struct MaterialBuiltIn
{
    const char* name;
    Material** slot;
};

// In the order of g_builtInMaterialNames (checked when they load).
const MaterialBuiltIn s_builtInMaterials[] = {
    {"$default", &rgm.defaultMaterial},
    {"white", &rgm.whiteMaterial},
    {"$additive", &rgm.additiveMaterial},
    {"$additive_nodepth", &rgm.additiveMaterialNoDepth},
    {"$glare_blind", &rgm.glareBlindMaterial},
    {"$point", &rgm.pointMaterial},
    {"$line", &rgm.lineMaterial},
    {"$line_nodepth", &rgm.lineMaterialNoDepth},
    {"light_corona", &rgm.lightCoronaMaterial},
    {"clear_alpha", &rgm.clearAlphaMaterial},
    {"clear_alpha_stencil", &rgm.clearAlphaStencilMaterial},
    {"depthprepass", &rgm.depthPrepassMaterial},
    {"shadowclear", &rgm.shadowClearMaterial},
    {"shadowcookieoverlay", &rgm.shadowCookieOverlayMaterial},
    {"shadowcookieblur", &rgm.shadowCookieBlurMaterial},
    {"shadowcaster", &rgm.shadowCasterMaterial},
    {"shadowoverlay", &rgm.shadowOverlayMaterial},
    {"stencilshadow", &rgm.stencilShadowMaterial},
    {"stencildisplay", &rgm.stencilDisplayMaterial},
    {"floatz_display", &rgm.floatZDisplayMaterial},
    {"shellshock", &rgm.shellShockBlurredMaterial},
    {"shellshock_flashed", &rgm.shellShockFlashedMaterial},
    {"color_channel_mixer", &rgm.colorChannelMixerMaterial},
    {"frame_color_debug", &rgm.frameColorDebugMaterial},
    {"frame_alpha_debug", &rgm.frameAlphaDebugMaterial},
    {"feedbackblend", &rgm.feedbackBlendMaterial},
    {"feedbackfilmblend", &rgm.feedbackFilmBlendMaterial},
    {"feedbackreplace", &rgm.feedbackReplaceMaterial},
    {"cinematic", &rgm.cinematicMaterial},
    {"flamethrowerfx_color_distort_overlay_bloom", &rgm.flameThrowerFXMaterial},
    {"watersheeting_color_distort_blur", &rgm.waterSheetingFXMaterial},
    {"water_droplet", &rgm.waterDropletMaterial},
    {"revivefx", &rgm.reviveFXMaterial},
    {"postfx_color", &rgm.postFxColorMaterial},
    {"postfx", &rgm.postFxMaterial},
    {"glow_consistent_setup", &rgm.glowConsistentSetupMaterial},
    {"glow_apply_bloom", &rgm.glowApplyBloomMaterial},
    {"glow_godrays", &rgm.godRaysFilterMaterial},
    {"filter_symmetric_1", &rgm.symmetricFilterMaterial[0]},
    {"filter_symmetric_2", &rgm.symmetricFilterMaterial[1]},
    {"filter_symmetric_3", &rgm.symmetricFilterMaterial[2]},
    {"filter_symmetric_4", &rgm.symmetricFilterMaterial[3]},
    {"filter_symmetric_5", &rgm.symmetricFilterMaterial[4]},
    {"filter_symmetric_6", &rgm.symmetricFilterMaterial[5]},
    {"filter_symmetric_7", &rgm.symmetricFilterMaterial[6]},
    {"filter_symmetric_8", &rgm.symmetricFilterMaterial[7]},
    {"pixel_cost_add_depth_always", &rgm.pixelCostAddDepthAlwaysMaterial},
    {"pixel_cost_add_depth_disable", &rgm.pixelCostAddDepthDisableMaterial},
    {"pixel_cost_add_depth_equal", &rgm.pixelCostAddDepthEqualMaterial},
    {"pixel_cost_add_depth_less", &rgm.pixelCostAddDepthLessMaterial},
    {"pixel_cost_add_depthwrite", &rgm.pixelCostAddDepthWriteMaterial},
    {"pixel_cost_add_nodepthwrite", &rgm.pixelCostAddNoDepthWriteMaterial},
    {"pixel_cost_color_code", &rgm.pixelCostColorCodeMaterial},
    {"poison", &rgm.poisonFXMaterial},
    {"rope", &rgm.ropeMaterial},
};
// The table's length is deduced from its rows, so a missing or an extra row stops the build. Only
// the count is compared here, not the order or the pairing of names with slots.
static_assert(std::size(s_builtInMaterials) == BUILTIN_MATERIAL_COUNT);

// Fills the slots in table order. With $default in the first row, rgm.defaultMaterial is set after
// the first pass, and from then on an empty name given to Material_RegisterHandle resolves to it
// without another lookup.
void Material_LoadBuiltIn(const MaterialBuiltIn* table, int count)
{
    for (int i = 0; i < count; ++i)
    {
        Material* material = Material_Register(table[i].name, 0);
        *table[i].slot = material;
        // A built-in that cannot be found is reported as a fatal error, as users of the rgm slots
        // expect them to be filled.
        if (!material)
            Com_Error(ERR_FATAL, "Could not find material '%s'", table[i].name);
    }
}

// The image of a material's first texture; null for a material without textures, or whose first texture
// is a water record rather than an image. (Reading entry 0 of an empty table would read whatever follows
// the material's tables.)
GfxImage* Material_FirstImage(const Material* material)
{
    if (!material || !material->textureCount || !material->textureTable ||
        material->textureTable[0].semantic == TS_WATER_MAP)
        return nullptr;
    return material->textureTable[0].u.image;
}

// The first pass's vertex-shader name of a technique, "" for a technique without passes.
void Material_TechniqueVertexShaderName(const MaterialTechnique* technique, char* dest, int size)
{
    // Needs a technique that is not null; Material_Compare calls this only once it has one for
    // both sides.
    if (!technique->passCount || !technique->passArray)
    {
        // Writes the terminator without looking at size, so dest must hold at least one character.
        dest[0] = 0;
        return;
    }
    // Later passes have no say: two techniques that differ only from their second pass on give the
    // same name and are told apart further down Material_Compare.
    Material_GetVertexShaderName(dest, &technique->passArray[0], size);
}
} // namespace

// Hands out the image's own pixel memory, not a copy, and stores its size through bytes, which
// must not be null. With no image or no pixels the size is 0 and the result null.
const unsigned char* Material_FirstImagePixels(const Material* material, int* bytes)
{
    const GfxImage* image = Material_FirstImage(material);
    *bytes = image && image->pixels ? image->cardMemory.platform : 0;
    // A positive size can only come from an image that exists and has pixels, so image needs no
    // second null test here.
    return *bytes > 0 ? image->pixels : nullptr;
}

// ---- registration ---------------------------------------------------------------------------------------

#ifdef BRANDVELL_TEST_HOOKS
Material* (*material_registerHook)(const char* name);
#endif

// The one place where a name turns into a material. imageTrack is accepted for the callers' sake
// and has no effect on the lookup.
Material* Material_Register_FastFile(const char* name, int imageTrack)
{
    (void)imageTrack;
#ifdef BRANDVELL_TEST_HOOKS
    // An installed hook replaces the database entirely: even a null it returns goes back to the
    // caller, which lets a test exercise the failure paths.
    if (material_registerHook)
        return material_registerHook(name);
#endif
    return DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, name, true, -1).material;
}

Material* Material_Register(const char* name, int imageTrack)
{
    return Material_Register_FastFile(name, imageTrack);
}

// Null and "" both mean the default material, so callers may pass an optional name straight
// through.
Material* Material_RegisterHandle(const char* name, int imageTrack)
{
    if (!name || !name[0])
    {
        // Before the built-ins are loaded at start-up, the database's default material stands in.
        if (!rgm.defaultMaterial)
            return Material_Register(g_builtInMaterialNames[0], imageTrack);
        return rgm.defaultMaterial;
    }
    return Material_Register(name, imageTrack);
}

Material* Material_RegisterRawImage(const char* name, int imageTrack)
{
    (void)name;
    (void)imageTrack;
    // The name is not looked at, so the result is the default material for any image, and null
    // until Material_Init has filled that slot.
    return rgm.defaultMaterial;
}

Material* Material_LoadRawImage(const char* name, int imageTrack)
{
    (void)name;
    (void)imageTrack;
    return rgm.defaultMaterial;
}

// The material must not be null; R_MaterialName is the variant that accepts null. The pointer
// returned is the material's own name, not a copy.
const char* Material_GetName(Material* material)
{
    return material->info.name;
}

void Material_GetInfo(Material* material, MaterialInfo* info)
{
    *info = material->info;
}

const Material* R_DefaultMaterial()
{
    // Going through the empty name gives an answer before Material_Init too, when
    // rgm.defaultMaterial is null and the lookup falls back to the database.
    return Material_RegisterHandle("", 0);
}

bool Material_IsDefault(const Material* material)
{
    // Before start-up has loaded the built-ins, the database's default material is the one clones share.
    const Material* defaultMaterial = R_DefaultMaterial();
    // Compares the texture tables by address, not the materials or their names: a clone has its
    // own name but points at the default's table, so it counts as default as well.
    return material && defaultMaterial && material->textureTable == defaultMaterial->textureTable;
}

bool Material_HasFogableTechnique(const Material* material)
{
    // Either technique is enough. A material without a technique set yields null for both and so
    // is not fogable.
    return Material_GetTechnique(material, TECHNIQUE_LIT) ||
           Material_GetTechnique(material, TECHNIQUE_EMISSIVE);
}

bool Material_UsesDepthBuffer(const Material* material)
{
    return (material->stateFlags & 0x10) != 0;
}

bool Material_IsCinematic(const Material* material)
{
    return material->techniqueSet && material->techniqueSet->cinematic;
}

// Null means either no technique set or an empty slot in it, and callers need not tell the two
// apart. type indexes the array unchecked, so it must be a real technique number; material must
// not be null.
const MaterialTechnique* Material_GetTechnique(const Material* material, MaterialTechniqueType type)
{
    if (!material->techniqueSet)
        return nullptr;
    return material->techniqueSet->techniques[type];
}

void Material_Init()
{
    // Has to run before code that reads the rgm material slots directly. Only the empty-name
    // lookup copes with being called earlier.
    Material_LoadBuiltIn(s_builtInMaterials, BUILTIN_MATERIAL_COUNT);
}

void Material_FinishLoading() {}

void R_InitTerrainScorchTextures()
{
    // Every slot is assigned again below; clearing them first means none still shows an image from
    // an earlier run while the materials are being registered.
    std::fill(std::begin(rgm.terrain_scorch_images), std::end(rgm.terrain_scorch_images), nullptr);
    GfxImage* defaultScorch = Material_FirstImage(Material_Register(g_terrainScorchMaterialNames[0], 0));
    // Set before the loop because the other slots borrow it. If this material has no usable image,
    // slots without one of their own end up null.
    rgm.terrain_scorch_images[0] = defaultScorch;
    for (int k = 1; k < TERRAIN_SCORCH_COUNT; ++k)
    {
        GfxImage* image = Material_FirstImage(Material_Register(g_terrainScorchMaterialNames[k], 0));
        // An image called "default", in any letter case, counts as no image of its own. So if
        // terrain_scorch_bark yields "default", slot 1 gets the image of terrain_scorch_default
        // instead.
        bool own = image && image->name && I_stricmp(image->name, "default") != 0;
        rgm.terrain_scorch_images[k] = own ? image : defaultScorch;
    }
}

void R_InitSidebarTextures()
{
    // The choice is made once, at the time of the call; after a change between wide and normal
    // screen the function must run again to swap the image.
    const char* name = R_IsWideScreen() ? "splitscreen_sidebars_wide" : "splitscreen_sidebars";
    rgm.splitscreen_sidebars = Material_FirstImage(Material_Register(name, 0));
}

// ---- the sorted table -------------------------------------------------------------------------------------

void Material_ChangeSortKey(Material* material, unsigned char sortKey)
{
    // The full byte is kept here, while the draw-surface key takes its low seven bits: 0x85 is
    // stored as 0x85 but enters the key as 0x05. The material does not move in the sorted table,
    // and the key keeps its old table position, until Material_Sort runs again.
    material->info.sortKey = sortKey;
    material->info.drawSurf =
        R_DrawSurfSet(material->info.drawSurf, DRAWSURF_PRIMARY_SORT_KEY, sortKey & 0x7Fu);
}

void Material_DirtySort()
{
    // The next frame with a world rebuilds the table.
    rgp.needSortMaterials = 1;
}

// Gives 0, 1 or 3, and Material_Compare puts lower values first. The value 2 is not produced here.
int R_DrawSurfStandardPrepassSortKey(const Material* material)
{
    const MaterialTechnique* prepass = Material_GetTechnique(material, TECHNIQUE_DEPTH_PREPASS);
    // State flag 0x4 overrides the technique: such a material gets 3 even when it has a depth
    // prepass, the same as one without any.
    if (!prepass || (material->stateFlags & 0x4))
        return 3;
    return (prepass->flags & 0x4) ? 0 : 1;
}

void Material_GetVertexShaderName(char* dest, const MaterialPass* pass, int size)
{
    // A pass the file gave no shader names none.
    I_strncpyz(dest, pass->vertexShader && pass->vertexShader->name ? pass->vertexShader->name : "", size);
}

// The ordering for std::sort, decided by the first test that differs: technique kind, sort key,
// flags, prepass class, shader name, set name, material name. A lit material with sort key 40
// therefore still precedes an emissive-only one with sort key 4. A new test must treat a and b
// alike and give false for equal ones, or std::sort's behaviour is undefined.
bool Material_Compare(const Material* a, const Material* b)
{
    const MaterialTechnique* litA = Material_GetTechnique(a, TECHNIQUE_LIT);
    const MaterialTechnique* litB = Material_GetTechnique(b, TECHNIQUE_LIT);
    // The negations reduce the pointers to present or absent. Past this test both materials are
    // lit or neither is, which is why the code below may look at litA alone.
    if (!litA != !litB)
        return litA != nullptr;
    const MaterialTechnique* emissiveA = Material_GetTechnique(a, TECHNIQUE_EMISSIVE);
    const MaterialTechnique* emissiveB = Material_GetTechnique(b, TECHNIQUE_EMISSIVE);
    if (litA)
    {
        if (a->info.sortKey != b->info.sortKey)
            return a->info.sortKey < b->info.sortKey;
        // Among lit materials of equal sort key, those with game flag 0x2 come first. Unlit ones
        // skip this test.
        bool flagA = a->info.gameFlags & 0x2, flagB = b->info.gameFlags & 0x2;
        if (flagA != flagB)
            return flagA;
    }
    else
    {
        // Here, unlike in the lit branch, the kind of technique outranks the sort key: materials
        // with neither technique come after the emissive ones whatever their keys are.
        if (!emissiveA != !emissiveB)
            return emissiveA != nullptr;
        if (a->info.sortKey != b->info.sortKey)
            return a->info.sortKey < b->info.sortKey;
    }
    int prepassA = R_DrawSurfStandardPrepassSortKey(a), prepassB = R_DrawSurfStandardPrepassSortKey(b);
    if (prepassA != prepassB)
        return prepassA < prepassB;
    bool stateA = a->stateFlags & 0x8, stateB = b->stateFlags & 0x8;
    if (stateA != stateB)
        return stateA;
    // Both sides use the same kind of technique, so the names compared are like for like. With
    // neither lit nor emissive both are null, and the shader test is skipped.
    const MaterialTechnique* shaderA = litA ? litA : emissiveA;
    const MaterialTechnique* shaderB = litA ? litB : emissiveB;
    if (shaderA && shaderB)
    {
        // Names longer than the buffer are cut, so two that differ only beyond it compare equal
        // here and the next tests decide.
        char nameA[128], nameB[128];
        Material_TechniqueVertexShaderName(shaderA, nameA, sizeof(nameA));
        Material_TechniqueVertexShaderName(shaderB, nameB, sizeof(nameB));
        int c = strcmp(nameA, nameB);
        if (c)
            return c < 0;
    }
    // A missing set or name counts as "", which sorts ahead of any real name and keeps null away
    // from strcmp.
    const char* setA = a->techniqueSet && a->techniqueSet->name ? a->techniqueSet->name : "";
    const char* setB = b->techniqueSet && b->techniqueSet->name ? b->techniqueSet->name : "";
    int c = strcmp(setA, setB);
    if (c)
        return c < 0;
    // The last tie-breaker. It makes the table's order, and so the keys, independent of the order
    // in which the database lists differently named materials.
    return strcmp(a->info.name, b->info.name) < 0;
}

// Rebuilds the table from the database rather than adding to it, so newly loaded materials are
// picked up and the positions of the existing ones may shift.
void Material_Sort()
{
    XAssetHeader headers[MAX_SORTED_MATERIALS];
    int count = DB_GetAllXAssetOfType_FastFile(ASSET_TYPE_MATERIAL, headers, MAX_SORTED_MATERIALS);
    for (int i = 0; i < count; ++i)
        rgm.sortedMaterials[i] = headers[i].material;
    // Only the first materialCount entries are current. When the count shrinks, the entries past
    // it still hold pointers from the previous sort.
    rgm.materialCount = count;
    std::sort(rgm.sortedMaterials, rgm.sortedMaterials + count, Material_Compare);
    for (int i = 0; i < count; ++i)
    {
        Material* m = rgm.sortedMaterials[i];
        // Must follow the sort, since the position goes into the key: the third material in order
        // gets 2. The whole key is replaced, so copies of a key taken before this sort no longer
        // match.
        m->info.drawSurf = R_MaterialTemplateKey(m->info.sortKey, (unsigned int)i, m->info.gameFlags);
    }
}

// Returns the first entry with this hash. index may be null when only the presence matters;
// otherwise it is written in both cases, with -1 for not found.
bool Material_GetTextureIndex(const Material* material, unsigned int nameHash, int* index)
{
    for (int i = 0; i < material->textureCount; ++i)
    {
        if (material->textureTable[i].nameHash == nameHash)
        {
            if (index)
                *index = i;
            return true;
        }
    }
    if (index)
        *index = -1;
    return false;
}

// Copies the complete literal, so value needs room for all of it, not for a single float. When the
// hash is not found, value is left as it was, and a caller can preset its fallback there.
bool Material_GetConstantValue(const Material* material, unsigned int nameHash, float* value)
{
    for (int i = 0; i < material->constantCount; ++i)
    {
        if (material->constantTable[i].nameHash == nameHash)
        {
            memcpy(value, material->constantTable[i].literal, sizeof(material->constantTable[i].literal));
            return true;
        }
    }
    return false;
}

#ifdef BRANDVELL_TEST_HOOKS
void Material_ResetForTest()
{
    // Nulls the default material as well, so the next empty name goes through the start-up path
    // again. An installed register hook stays in place.
    rgm = {};
}
#endif

const char* R_MaterialName(const Material* material)
{
    return material ? material->info.name : "(none)";
}

namespace
{
// Short names for the table below, whose position is the constant's number. In the row marked 50,
// numbers 53 to 58 are per object and 59 per primitive. The matrix families follow number 102,
// four entries each, so world takes 103 to 106 and view starts at 107; inserting a constant shifts
// everything after it.
constexpr MaterialUpdateFrequency R = MTL_UPDATE_RARELY;
constexpr MaterialUpdateFrequency O = MTL_UPDATE_PER_OBJECT;
constexpr MaterialUpdateFrequency P = MTL_UPDATE_PER_PRIM;
} // namespace

// Rows of ten code constants, then the nine matrix families of four.
const MaterialUpdateFrequency s_codeConstUpdateFreq[CODE_CONST_UPDATE_FREQ_COUNT] = {
    R, R, R, R, R, R, R, R, R, R, // 0
    R, R, R, R, R, R, R, R, R, R, // 10
    R, R, R, R, R, R, R, R, R, R, // 20
    R, R, R, R, R, R, R, R, R, R, // 30
    R, R, R, R, R, R, R, R, R, R, // 40
    R, R, R, O, O, O, O, O, O, P, // 50
    O, P, R, R, R, R, R, R, R, R, // 60
    R, R, R, R, R, R, R, R, R, R, // 70
    R, R, R, R, R, R, R, R, R, R, // 80
    R, R, R, R, R, R, R, R, R, R, // 90
    P, R, R,                      // 100
    P, P, P, P,                   // world
    O, O, O, O,                   // view
    O, O, O, O,                   // projection
    P, P, P, P,                   // world-view
    O, O, O, O,                   // view-projection
    P, P, P, P,                   // world-view-projection
    O, O, O, O,                   // shadow lookup
    P, P, P, P,                   // world outdoor lookup
    R, R, R, R,                   // model world-to-object
};
