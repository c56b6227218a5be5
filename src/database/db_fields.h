// The stored layout of every record type the database loads: one field table per type, in the order the
// loaders walk the fields. The loader (native records from stored bytes) and the fast-file writer
// (stored bytes from native records) are both driven by these tables.
#pragma once

#include "database/xasset.h"

#include <cstddef>
#include <cstdint>

enum DBFieldKind : uint8_t
{
    DBF_INT8,          // count 1-byte integers
    DBF_INT16,         // count 2-byte integers (big-endian when stored)
    DBF_INT32,         // count 4-byte integers or floats (big-endian when stored)
    DBF_BYTES,         // count bytes taken as they are
    DBF_STRING,        // XString: a pointer code, then a char* to a string placed in the stream
    DBF_SCRIPT_STRING, // 16-bit index into the zone's script-string table, then the canonical id
    DBF_EMBED,         // count embedded records of type
    DBF_PTR,           // pointer code, then a pointer to an array of type (see DBF_OWNED)
    DBF_ASSET,         // asset reference (the Load_<T>Ptr rules): pointer code, then the registered asset
};

// Pointer flags.
constexpr uint8_t DBF_OWNED = 0x1; // any non-zero code means the data follows; otherwise 0xFFFFFFFF does
// The pointee's size (or, without a type, its whole layout) is not known to this build: only a null
// pointer, or with a type a reference to data placed earlier, can be loaded.
constexpr uint8_t DBF_UNKNOWN = 0x2;
// A shared pointer with a count: a reference must leave at least that many elements in the data it
// points into (a reader scans the whole count).
constexpr uint8_t DBF_BOUNDED = 0x4;
// A DBF_STRING field whose native slot holds an alias list (snd_alias_list_t*) and whose stored form is
// the list's name: the loader finds the list by that name (Load_SndAliasCustom).
constexpr uint8_t DBF_SOUND_ALIAS_NAME = 0x8;
// A DBF_STRING field whose native slot holds an asset of assetType and whose stored form is the asset's
// name: the loader finds the asset by that name (DB_FindXAssetHeader, waiting as long as it takes).
constexpr uint8_t DBF_ASSET_NAME = 0x10;

// Element count of a pointer field: constant when fieldA is negative, else
// value(fieldA) x value(fieldB, when not negative) x (constant, when not 0) + add, the values read from
// the record's native bytes.
struct DBCountRule
{
    int32_t constant;
    int16_t fieldA; // native offset in the record of a count
    int16_t fieldB;
    int16_t add;
    uint8_t sizeA; // bytes of the unsigned count at fieldA (1 or 2); 0 for a 4-byte signed count
    uint8_t sizeB;
    // The value counts bits stored in 32-bit words: the element count is that many words' bytes.
    uint8_t bitWords = 0;
    // value(fieldA) - value(fieldB) in place of the product (a negative difference is out of range).
    uint8_t subtractB = 0;
    // A count no product of fields gives (negative when out of range), in place of all the above.
    int64_t (*custom)(const void* base) = nullptr;
};

struct DBStoredType;

struct DBField
{
    const char* name;
    DBFieldKind kind;
    uint16_t storedOffset;
    uint16_t nativeOffset;
    uint16_t count; // elements of an integer, bytes or embedded field
    const DBStoredType* type;
    uint8_t flags;
    int8_t pushBlock; // block pushed around this field's pointee, -1 for none
    DBCountRule countRule;
    uint8_t assetType; // DBF_ASSET
};

// Derived properties, filled by DB_InitStoredTypes.
constexpr uint8_t DBT_WALK = 0x1;        // has fields that need work after the record's bytes are read
constexpr uint8_t DBT_SAME_LAYOUT = 0x2; // the native layout equals the stored one (no pointers)
constexpr uint8_t DBT_NO_SWAP = 0x4;     // stored bytes are the native bytes as they are
constexpr uint8_t DBT_STRING = 0x8;      // a string's characters (a reference may point into it)
constexpr uint8_t DBT_UNKNOWN = 0x10;    // the layout is not known to this build

struct DBStoredType
{
    const char* name;
    uint32_t storedSize;
    uint32_t storedAlign;
    uint32_t nativeSize;
    uint32_t nativeAlign;
    const DBField* fields; // null when this build does not know the layout: such records are refused
    uint16_t fieldCount;
    int8_t pushBlock; // block pushed around all the record's pointees, -1 for none
    uint8_t flags;    // DBT_*, derived
    // Called when the walk of a record starts (before its pointees) and when it ends.
    void (*readHook)(uint8_t* native);
    void (*loadHook)(uint8_t* native);
    // A union record: the member its 16-bit selector chooses. The record's
    // table holds its stored bytes as they are; the member's table converts and walks them.
    const DBStoredType* (*unionMember)(uint16_t selector);
    // Where the union's selector sits in the record (the same offset stored and native).
    uint16_t unionSelectorOffset = 0;
    // 1 for a one-byte selector (its byte order does not matter); else the selector is 16-bit.
    uint8_t unionSelectorBytes = 0;
    // A union record whose member more than one field chooses, or a field that sits at other offsets in
    // the stored and the native record: the member for the record's stored bytes (stored true: the
    // loader, which refuses a choice the runtime could not take) or its native bytes (the writer). In
    // place of unionMember.
    const DBStoredType* (*unionMemberOf)(const uint8_t* record, bool stored) = nullptr;
};

// The 16-bit selector of a union record: big-endian in stored bytes, native in a loaded record.
inline uint16_t DB_StoredUnionSelector(const uint8_t* stored, const DBStoredType* t)
{
    if (t->unionSelectorBytes == 1)
        return stored[t->unionSelectorOffset];
    return (uint16_t)(stored[t->unionSelectorOffset] << 8 | stored[t->unionSelectorOffset + 1]);
}
inline uint16_t DB_NativeUnionSelector(const uint8_t* native, const DBStoredType* t)
{
    if (t->unionSelectorBytes == 1)
        return native[t->unionSelectorOffset];
    uint16_t selector;
    __builtin_memcpy(&selector, native + t->unionSelectorOffset, 2);
    return selector;
}

// Primitive and container types.
extern DBStoredType db_type_char;     // ConstChar: characters of strings
extern DBStoredType db_type_raw_byte; // raw bytes, alignment 1
extern DBStoredType db_type_byte4;    // bytes aligned to 4
extern DBStoredType db_type_byte32;   // bytes aligned to 32
extern DBStoredType db_type_int;      // 4-byte integers
extern DBStoredType db_type_short;    // 2-byte integers
extern DBStoredType db_type_XString;  // a lone string field (the cells of a string table)
extern DBStoredType db_type_alias;    // a 4-byte alias slot of block 4 (native: the asset's address)
extern DBStoredType db_type_XAsset;
extern DBStoredType db_type_ScriptString; // the zone's script-string ids

// The records of the asset types loaded here.
extern DBStoredType db_type_RawFile;
extern DBStoredType db_type_StringTable;
extern DBStoredType db_type_LocalizeEntry;
extern DBStoredType db_type_MapEnts;
extern DBStoredType db_type_PackIndexHeader;
extern DBStoredType db_type_PackIndexEntry;
extern DBStoredType db_type_PackIndex;
extern DBStoredType db_type_PhysPreset;
extern DBStoredType db_type_FxImpactEntry;
extern DBStoredType db_type_FxImpactTable;

extern DBStoredType db_type_ushort; // 16-bit words
extern DBStoredType db_type_vrxPalette;
extern DBStoredType db_type_GfxTexture;
extern DBStoredType db_type_GfxImage;
extern DBStoredType db_type_MaterialVertexShader;
extern DBStoredType db_type_MaterialShaderArgument;
extern DBStoredType db_type_MaterialPass;
extern DBStoredType db_type_MaterialTechnique;
extern DBStoredType db_type_MaterialTechniqueSet;
extern DBStoredType db_type_GfxVertexPool;
extern DBStoredType db_type_GfxSkinPool;
extern DBStoredType db_type_GfxPool;
extern DBStoredType db_type_vrxComponent;
extern DBStoredType db_type_vrxUpdate;
extern DBStoredType db_type_vrxUpdateBatch;
extern DBStoredType db_type_vrxVtxDef;
extern DBStoredType db_type_Glyph;
extern DBStoredType db_type_Font;
extern DBStoredType db_type_GfxDrawSurf;
extern DBStoredType db_type_MaterialInfo;
extern DBStoredType db_type_MaterialTextureDef;
extern DBStoredType db_type_MaterialConstantDef;
extern DBStoredType db_type_GfxStateBits;
extern DBStoredType db_type_water;
extern DBStoredType db_type_Material;
extern DBStoredType db_type_GfxLightImage;
extern DBStoredType db_type_GfxLightDef;

// The clip map's records.
extern DBStoredType db_type_XModelPiece;
extern DBStoredType db_type_XModelPieces;
extern DBStoredType db_type_DynEntityDef;
extern DBStoredType db_type_DynEntityPose;
extern DBStoredType db_type_DynEntityClient;
extern DBStoredType db_type_DynEntityServer;
extern DBStoredType db_type_DynEntityColl;
extern DBStoredType db_type_PhysConstraint;
extern DBStoredType db_type_clipMap;
extern DBStoredType db_type_ComPrimaryLight;
extern DBStoredType db_type_ComBurnableCell;
extern DBStoredType db_type_ComWorld;
extern DBStoredType db_type_XAnimBoneName;
extern DBStoredType db_type_XAnimNotifyInfo;
extern DBStoredType db_type_XAnimParts;
// The root-motion part: its two tracks are records of variable size (frame tables in place), loaded by
// its own hook from these pieces in this order: the track's header; then for a track of one key its key,
// else its frames record, its frame table (8-bit below 256 frames, else 16-bit) and its keys.
struct DBDeltaTrackHeader
{
    uint16_t size;
    uint8_t smallTrans;
    uint8_t pad;
};
struct DBDeltaTransFrames
{
    float mins[3];
    float size[3];
    uint32_t frames; // pointer code of the keys
};
struct DBDeltaQuatFrames
{
    uint32_t frames;
};
extern DBStoredType db_type_XAnimDeltaPart;
extern DBStoredType db_type_XAnimPartTrans;
extern DBStoredType db_type_XAnimDeltaPartQuat;
extern DBStoredType db_type_XAnimPartTransFrames;
extern DBStoredType db_type_XAnimDeltaPartQuatDataFrames;
extern DBStoredType db_type_vec3;
extern DBStoredType db_type_XQuat2;
extern DBStoredType db_type_ByteVec;
extern DBStoredType db_type_UShortVec;
// Models and their surfaces.
extern DBStoredType db_type_XSurface;
extern DBStoredType db_type_BrushWrapper;
extern DBStoredType db_type_PhysGeomInfo;
extern DBStoredType db_type_PhysGeomList;
extern DBStoredType db_type_XModel;

// Sounds: alias lists with their aliases and files, loaded sounds, prime data and the sound data.
extern DBStoredType db_type_snd_alias;
extern DBStoredType db_type_snd_alias_list;
extern DBStoredType db_type_SoundFile;
extern DBStoredType db_type_WiiSoundChannel;
extern DBStoredType db_type_snd_reverb_patch;
extern DBStoredType db_type_snd_bus_info;
extern DBStoredType db_type_snd_curve;
extern DBStoredType db_type_snd_speaker_map;
extern DBStoredType db_type_snd_speaker_map_set;
extern DBStoredType db_type_snd_master_effect;
extern DBStoredType db_type_PrimedSound;
extern DBStoredType db_type_WiiSoundHeader;
extern DBStoredType db_type_LoadedSound;
extern DBStoredType db_type_SndDriverGlobals;

// Weapon definitions.
extern DBStoredType db_type_WeaponKnot;
extern DBStoredType db_type_SoundRef;
extern DBStoredType db_type_flameTable; // owned by the weapon, one a view
extern DBStoredType db_type_WeaponDef;

// The single-player world and its path-node graph.
extern DBStoredType db_type_pathlink;
extern DBStoredType db_type_pathnode_constant;
extern DBStoredType db_type_pathnode;
extern DBStoredType db_type_pathbasenode;
extern DBStoredType db_type_pathnode_tree;
extern DBStoredType db_type_PathData;
extern DBStoredType db_type_GameWorldSp;

// The render world and its records (db_gfxworld.cpp); the model surface's geometry and the plane are
// shared with the models and the clip map.
extern DBStoredType db_type_cplane;
extern DBStoredType db_type_GfxWiiSurface;
extern DBStoredType db_type_GfxImagePtr;
extern DBStoredType db_type_GfxColor;
extern DBStoredType db_type_GfxSceneDynModel;
extern DBStoredType db_type_GfxSceneDynBrush;
extern DBStoredType db_type_GfxPortal;
extern DBStoredType db_type_GfxAabbTree;
extern DBStoredType db_type_GfxCullGroup;
extern DBStoredType db_type_GfxCell;
extern DBStoredType db_type_GfxSurface;
extern DBStoredType db_type_GfxStaticModelInst;
extern DBStoredType db_type_GfxStaticModelDrawInst;
extern DBStoredType db_type_GfxCachedLightSetting;
extern DBStoredType db_type_GfxCachedLightEffect;
extern DBStoredType db_type_GfxWorldDpvsStatic;
extern DBStoredType db_type_GfxWorldDpvsDynamic;
extern DBStoredType db_type_GfxWorldDpvsPlanes;
extern DBStoredType db_type_GfxSimpleWaterCell;
extern DBStoredType db_type_GfxSimpleWaterWaveGen;
extern DBStoredType db_type_GfxLightGrid2dLight;
extern DBStoredType db_type_GfxLightGrid2dIndex;
extern DBStoredType db_type_GfxLightGrid2dRow;
extern DBStoredType db_type_GfxLightGrid2dPoint;
extern DBStoredType db_type_GfxLightGrid2dCell;
extern DBStoredType db_type_GfxWorldLodChain;
extern DBStoredType db_type_GfxWorldLodInfo;
extern DBStoredType db_type_GfxStreamingAabbTree;
extern DBStoredType db_type_GfxWorldGeomStreamVolume;
extern DBStoredType db_type_GfxSimpleWaterData;
extern DBStoredType db_type_GfxLightGrid2d;
extern DBStoredType db_type_GfxWorldStreamInfo;
extern DBStoredType db_type_GfxWorldGeomStreamGroup;
extern DBStoredType db_type_GfxWorldGeomStreamInfo;
extern DBStoredType db_type_GfxWorldXModelStreamInfo;
extern DBStoredType db_type_SunLightParseParams;
extern DBStoredType db_type_GfxLight;
extern DBStoredType db_type_sunflare;
extern DBStoredType db_type_GfxBrushModel;
extern DBStoredType db_type_GfxWorld;
// The world's record types in dependency order, for DB_InitStoredTypes.
DBStoredType* const* DB_GfxWorldStoredTypes(int* count);

struct GfxWorld;
// The writer writes a world's records through the tables as they are, but two fields of the world are
// stored in another form than their native one: a portal's cell as the index of the cell, and a box-tree
// node's childIndex as the byte distance from the node to its first child (48 bytes a stored node).
// Made around a write of a native world (its cells and portals as the renderer takes them), this puts
// those fields in their stored form, and its end puts them back. The loader converts them on its own.
//
// The world's runtime arrays (cell rows, visibility rows and bits, caster bits, the scene's dynamic
// lists, the water's visibility bytes) are written as block-1 arrays, with no bytes in the file,
// whenever their native pointers are not null: a builder gives the writer zero-filled storage of each of
// their sizes (see db_gfxworld.cpp), or the loader refuses the world.
struct DBGfxWorldStoredForm
{
    explicit DBGfxWorldStoredForm(GfxWorld* world);
    DBGfxWorldStoredForm(const DBGfxWorldStoredForm&) = delete;
    DBGfxWorldStoredForm& operator=(const DBGfxWorldStoredForm&) = delete;
    ~DBGfxWorldStoredForm();

    GfxWorld* world_;
};

// The menus: a menu list names its menus (asset references); a menu owns its items and everything they
// point to. An item's record is a union chosen by its dataType (the type-specific record it owns), an
// expression entry's by its kind and an operand's by its data type (db_menu.cpp).
extern DBStoredType db_type_rectDef;
extern DBStoredType db_type_windowDef;
extern DBStoredType db_type_ItemKeyHandler;
extern DBStoredType db_type_columnInfo;
extern DBStoredType db_type_listBoxDef;
extern DBStoredType db_type_editFieldDef;
extern DBStoredType db_type_multiDef;
extern DBStoredType db_type_Operand;
extern DBStoredType db_type_expressionEntry;
extern DBStoredType db_type_expressionEntry_ptr;
extern DBStoredType db_type_statement;
extern DBStoredType db_type_itemDef;
extern DBStoredType db_type_itemDef_ptr;
extern DBStoredType db_type_menuDef;
extern DBStoredType db_type_menuDef_ptr;
extern DBStoredType db_type_MenuList;
// The menu types in dependency order, for DB_InitStoredTypes.
DBStoredType* const* DB_MenuStoredTypes(int* count);

// Effect definitions (db_fx.cpp): an effect owns its element definitions; an element definition's record
// is a union chosen by its type and visual count (the form its visuals take), and it names other effects
// by name.
extern DBStoredType db_type_FxElemVelStateSample;
extern DBStoredType db_type_FxElemVisualState;
extern DBStoredType db_type_FxElemVisStateSample;
extern DBStoredType db_type_FxElemMarkVisuals;
extern DBStoredType db_type_FxTrailVertex;
extern DBStoredType db_type_FxTrailDef;
extern DBStoredType db_type_FxElemDef;
extern DBStoredType db_type_FxEffectDef;
// The effect types in dependency order, for DB_InitStoredTypes.
DBStoredType* const* DB_FxStoredTypes(int* count);

// Destructible definitions with their pieces and damage stages, and the constraint sets that models and
// pieces name (db_destructible.cpp).
extern DBStoredType db_type_DestructibleModel;
extern DBStoredType db_type_DestructiblePiece;
extern DBStoredType db_type_DestructibleDef;
extern DBStoredType db_type_PhysConstraints;
// The destructible types in dependency order, for DB_InitStoredTypes.
DBStoredType* const* DB_DestructibleStoredTypes(int* count);

struct menuDef_t;
// A menu just registered: its items' parent is the registered menu (the file's word for it is never
// read).
void DB_MenuRegistered(menuDef_t* menu);

// The record type of each loadable asset type; null for the types without records (model pieces, which
// are no asset of their own, and 19, 28 to 31), and for the multiplayer game world, whose stored fields the
// program does not know: a zone holding one is refused.
const DBStoredType* DB_GetAssetStoredType(int type);

// Checks every table against its type's stored size and alignment and derives the flags; a table that
// does not fit is a fatal error. Idempotent.
void DB_InitStoredTypes();

// Converts one record from its stored bytes by its table (pointer slots receive their codes).
void DB_ConvertStoredRecord(const uint8_t* stored, uint8_t* native, const DBStoredType* t);

// Element count of a pointer field in the native record at base; negative when the rule gives one.
int64_t DB_FieldCount(const DBField* field, const void* base);

// The string-pointer field Load_XStringPtr converts.
extern const char** varXStringPtr;
// Turns the stored code in *varXStringPtr into its string: an inline string is read from the stream in
// place, any other non-null code names a string placed earlier. With atStreamPos the code is first read
// from the stream into a slot of its own, which varXStringPtr then names.
void Load_XStringPtr(bool atStreamPos);

// Stored fast-file constants.
constexpr uint32_t DB_PTR_INLINE = 0xFFFFFFFFu;
constexpr uint32_t DB_PTR_INLINE_ALIAS = 0xFFFFFFFEu;
constexpr int DB_BLOCK_COUNT = 8;
constexpr int DB_FILE_VERSION = 411;
constexpr int DB_XFILE_BYTES = 40;
constexpr int DB_XASSETLIST_BYTES = 16;

enum XFILE_BLOCK_TYPES
{
    XFILE_BLOCK_TEMP = 0,
    XFILE_BLOCK_RUNTIME = 1,
    XFILE_BLOCK_LARGE_RUNTIME = 2,
    XFILE_BLOCK_PHYSICAL_RUNTIME = 3,
    XFILE_BLOCK_VIRTUAL = 4,
    XFILE_BLOCK_LARGE = 5,
    XFILE_BLOCK_PHYSICAL = 6,
    XFILE_BLOCK_MEM1 = 7,
};

// A reference code: (block << 29 | offset) + 1.
inline uint32_t DB_MakeReferenceCode(int block, uint32_t offset)
{
    return ((uint32_t)block << 29 | offset) + 1;
}
