// Asset types, the asset header, zone requests and the native records of the asset types whose stored
// layout the database loads itself.
#pragma once

#include "vrx/vrx_db.h"
#include "vrx/vrx_pool.h"

#include <cstdint>

// Stored as a 32-bit word: every value a file holds is a valid XAssetType, checked where it is used.
enum XAssetType : int
{
    ASSET_TYPE_XMODELPIECES = 0,
    ASSET_TYPE_PHYSPRESET = 1,
    ASSET_TYPE_PHYSCONSTRAINTS = 2,
    ASSET_TYPE_DESTRUCTIBLEDEF = 3,
    ASSET_TYPE_XANIMPARTS = 4,
    ASSET_TYPE_XMODEL = 5,
    ASSET_TYPE_MATERIAL = 6,
    ASSET_TYPE_TECHNIQUE_SET = 7,
    ASSET_TYPE_IMAGE = 8,
    ASSET_TYPE_SOUND = 9,
    ASSET_TYPE_LOADED_SOUND = 10,
    ASSET_TYPE_CLIPMAP = 11,
    ASSET_TYPE_CLIPMAP_PVS = 12,
    ASSET_TYPE_COMWORLD = 13,
    ASSET_TYPE_GAMEWORLD_SP = 14,
    ASSET_TYPE_GAMEWORLD_MP = 15,
    ASSET_TYPE_MAP_ENTS = 16,
    ASSET_TYPE_GFXWORLD = 17,
    ASSET_TYPE_LIGHT_DEF = 18,
    ASSET_TYPE_UI_MAP = 19,
    ASSET_TYPE_FONT = 20,
    ASSET_TYPE_MENULIST = 21,
    ASSET_TYPE_MENU = 22,
    ASSET_TYPE_LOCALIZE_ENTRY = 23,
    ASSET_TYPE_WEAPON = 24,
    ASSET_TYPE_SNDDRIVER_GLOBALS = 25,
    ASSET_TYPE_FX = 26,
    ASSET_TYPE_IMPACT_FX = 27,
    ASSET_TYPE_AITYPE = 28,
    ASSET_TYPE_MPTYPE = 29,
    ASSET_TYPE_CHARACTER = 30,
    ASSET_TYPE_XMODELALIAS = 31,
    ASSET_TYPE_RAWFILE = 32,
    ASSET_TYPE_STRINGTABLE = 33,
    ASSET_TYPE_PACK_INDEX = 34,
    ASSET_TYPE_COUNT = 35,
    ASSET_TYPE_STRING = 35,
    ASSET_TYPE_ASSETLIST = 36,
};

// ---- records of the asset types loaded here ----------------------------------------------------------

struct RawFile
{
    const char* name;
    int len;            // bytes of text, without the terminating 0 that follows them
    const char* buffer; // len + 1 bytes
};

struct StringTable
{
    const char* name;
    int columnCount;
    int rowCount;
    const char** values; // columnCount x rowCount cells, row by row
};

struct LocalizeEntry
{
    const char* value;
    const char* name;
};

struct MapEnts
{
    const char* name;
    char* entityString;
    int numEntityChars; // bytes of entityString, its terminating 0 included
};

struct PackIndexHeader
{
    uint32_t magic;
    uint32_t timestamp;
    uint32_t count;
    uint32_t alignment;  // bytes per block of the pack's data
    uint32_t data_start; // byte offset of block 0 in the pack file
};

struct PackIndexEntry
{
    uint32_t hash;   // DB_HashName of the packed file's name; entries ascend by it
    uint32_t offset; // first block, in alignment-byte blocks from data_start
    uint32_t size;   // bytes
};

struct PackIndex
{
    const char* name;
    PackIndexHeader header;
    PackIndexEntry* entries; // header.count records
};

struct PhysPreset
{
    const char* name;
    int type;
    float mass;
    float bounce;
    float friction;
    float bulletForceScale;
    float explosiveForceScale;
    const char* sndAliasPrefix;
    float piecesSpreadFraction;
    float piecesUpwardVelocity;
    int canFloat;
    float gravityScale;
};

struct FxEffectDef;

constexpr int FX_IMPACT_SURFACE_COUNT = 31;
constexpr int FX_IMPACT_FLESH_COUNT = 4;
constexpr int FX_IMPACT_KIND_COUNT = 16;

struct FxImpactEntry
{
    FxEffectDef* nonflesh[FX_IMPACT_SURFACE_COUNT]; // one per surface type
    FxEffectDef* flesh[FX_IMPACT_FLESH_COUNT];
};

struct FxImpactTable
{
    const char* name;
    FxImpactEntry* table; // FX_IMPACT_KIND_COUNT entries
};

// ---- images, techniques and vertex pools ----------------------------------------------------------------

enum MapType
{
    MAPTYPE_NONE = 0,
    MAPTYPE_INVALID1 = 1,
    MAPTYPE_INVALID2 = 2,
    MAPTYPE_2D = 3,
    MAPTYPE_3D = 4,
    MAPTYPE_CUBE = 5,
    MAPTYPE_COUNT = 6,
};

struct CardMemory
{
    int platform; // bytes of texture memory
};

struct GfxImage
{
    int mapType; // MapType
    gpuTexture texture;
    uint8_t semantic;
    CardMemory cardMemory;
    uint16_t width;
    uint16_t height;
    uint16_t depth;
    uint8_t category;
    bool delayLoadPixels;
    uint8_t* pixels; // cardMemory bytes
    uint32_t baseSize;
    uint16_t streamSlot; // 65535 when the image has no stream slot
    uint16_t streaming;
    const char* name; // last: the registry finds an image's name at the end of its record
};

struct GfxCmdBufContext;
struct GfxMatrix;
struct MaterialTechnique;

// The set-up functions a technique is bound to when it is loaded.
typedef bool (*MaterialSetupFunc)(const GfxCmdBufContext& context);
typedef bool (*ObjectSetupFunc)(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces);

// Separate-alpha layers of a technique (flags): 0x800 << layer.
constexpr uint16_t MTL_TECHFLAG_SEPA0 = 0x800;

// What a vertex shader holds of its program: the pipe runs none, so nothing reads it; in place, the file
// stores one byte.
struct MaterialVertexShaderProgram
{
    void* program;
};

// A vertex shader as a pass names it.
struct MaterialVertexShader
{
    const char* name;
    MaterialVertexShaderProgram prog;
};

// The code-constant form of a shader argument: rowCount slots from row firstRow of code constant index
// (a code matrix from 103 up).
struct MaterialArgumentCodeConst
{
    uint16_t index;
    uint8_t firstRow;
    uint8_t rowCount;
};

// A pass's argument; a pass lists its per-primitive, then per-object, then stable arguments. The union
// is loaded in its code-constant form whatever the type: only code vertex constants are read.
struct MaterialShaderArgument
{
    uint16_t type;
    uint16_t dest; // the vertex-shader constant slot
    union
    {
        MaterialArgumentCodeConst codeConst;
        uint32_t nameHash;
    } u;
};

// The code vertex-constant argument, the only type the pass set-up handles.
constexpr uint16_t MTL_ARG_CODE_VERTEX_CONST = 3;

// The fields of a pass that the renderer reads; stored bytes 12 to 19 are not read.
struct MaterialPass
{
    MaterialVertexShader* vertexShader;
    uint8_t perPrimArgCount;
    uint8_t perObjArgCount;
    uint8_t stableArgCount;
    uint8_t customSamplerFlags;
    // perPrimArgCount + perObjArgCount + stableArgCount arguments, in that order (null for none).
    MaterialShaderArgument* args;
};

struct MaterialTechnique
{
    const char* name;
    uint16_t flags;
    uint16_t passCount;
    MaterialSetupFunc matSetup; // null for none
    ObjectSetupFunc objSetup;
    // The passCount passes that follow the technique in the stream (null for none); no stored slot.
    MaterialPass* passArray;
};

constexpr int TECHNIQUE_COUNT = 51;

struct MaterialTechniqueSet
{
    const char* name;
    uint8_t cinematic; // 1 for the set named "cinematic"
    MaterialTechnique* techniques[TECHNIQUE_COUNT];
};

// ---- materials and light definitions ----------------------------------------------------------------

enum MaterialTechniqueType
{
    TECHNIQUE_DEPTH_PREPASS = 0,
    TECHNIQUE_UNLIT = 4,
    TECHNIQUE_EMISSIVE = 5,
    TECHNIQUE_EMISSIVE_SHADOW = 6,
    TECHNIQUE_LIT = 8,
    TECHNIQUE_SHADOWCOOKIE_CASTER = 48,
};

// The 64-bit draw-surface key (its fields: render/r_drawsurf.h); stored as two big-endian 32-bit words, the
// high one first.
using GfxDrawSurf = uint64_t;

struct MaterialInfo
{
    const char* name;
    uint8_t gameFlags;
    uint8_t sortKey;
    uint8_t textureAtlasRowCount;
    uint8_t textureAtlasColumnCount;
    GfxDrawSurf drawSurf;
    uint32_t surfaceTypeBits;
    uint32_t layeredSurfaceTypes;
};

struct water_t;

constexpr uint8_t TS_WATER_MAP = 12; // the semantic of a texture definition holding a water record

// Stored bytes 12 to 15 are not read by this build.
struct MaterialTextureDef
{
    uint32_t nameHash;
    uint8_t nameStart;
    uint8_t nameEnd;
    uint8_t samplerState;
    uint8_t semantic;
    union
    {
        GfxImage* image;
        water_t* water; // semantic TS_WATER_MAP
    } u;
};

struct MaterialConstantDef
{
    uint32_t nameHash;
    char name[12];
    float literal[4];
};

struct GfxStateBits
{
    uint32_t loadBits[2];
};

struct MaterialTechniqueSet;

struct Material
{
    MaterialInfo info;
    uint8_t stateBitsEntry[TECHNIQUE_COUNT]; // per technique type, an entry of stateBitsTable
    uint8_t textureCount;
    uint8_t constantCount;
    uint8_t stateBitsCount;
    uint8_t stateFlags;
    uint8_t cameraRegion; // 0 lit, 1 decal, 2 emissive, 3 not drawn by the camera
    MaterialTechniqueSet* techniqueSet;
    MaterialTextureDef* textureTable;   // textureCount entries, shared between materials
    MaterialConstantDef* constantTable; // constantCount entries, shared between materials
    GfxStateBits* stateBitsTable;       // stateBitsCount entries, shared between materials
};

struct GfxLightImage
{
    GfxImage* image;
    uint8_t samplerState;
};

struct GfxLightDef
{
    const char* name;
    GfxLightImage attenuation;
    int lmapLookupStart;
};

// ---- the header of any asset --------------------------------------------------------------------------

struct XModel;

// A breakable prop's pieces: models placed at offsets in the prop's frame.
struct XModelPiece
{
    XModel* model;
    float offset[3];
};

struct XModelPieces
{
    const char* name;
    int numpieces;
    XModelPiece* pieces;
};

struct PhysConstraints;
struct DestructibleDef;
struct XAnimParts;
struct XModel;
struct Material;
struct MaterialTechniqueSet;
struct GfxImage;
struct snd_alias_list_t;
struct LoadedSound;
struct clipMap_t;
struct ComWorld;
struct GameWorldSp;
struct GameWorldMp;
struct GfxWorld;
struct GfxLightDef;
struct Font_s;
struct MenuList;
struct menuDef_t;
struct WeaponDef;
struct SndDriverGlobals;

union XAssetHeader
{
    XModelPieces* xmodelPieces;
    PhysPreset* physPreset;
    PhysConstraints* physConstraints;
    DestructibleDef* destructibleDef;
    XAnimParts* parts;
    XModel* model;
    Material* material;
    MaterialTechniqueSet* techniqueSet;
    GfxImage* image;
    snd_alias_list_t* sound;
    LoadedSound* loadSnd;
    clipMap_t* clipMap;
    ComWorld* comWorld;
    GameWorldSp* gameWorldSp;
    GameWorldMp* gameWorldMp;
    MapEnts* mapEnts;
    GfxWorld* gfxWorld;
    GfxLightDef* lightDef;
    Font_s* font;
    MenuList* menuList;
    menuDef_t* menu;
    LocalizeEntry* localize;
    WeaponDef* weapon;
    SndDriverGlobals* sndDriverGlobals;
    FxEffectDef* fx;
    FxImpactTable* impactFx;
    RawFile* rawfile;
    StringTable* stringTable;
    PackIndex* packIndex;
    void* data;
};

struct XAsset
{
    XAssetType type;
    XAssetHeader header;
};

struct ScriptStringList
{
    int count;
    unsigned int* strings; // canonical string ids, one per entry of the zone's table
};

struct XAssetList
{
    ScriptStringList stringList;
    int assetCount;
    XAsset* assets;
};

// A zone-load request: a null name only unloads.
struct XZoneInfo
{
    const char* name;
    int allocFlags;
    int freeFlags;
};
