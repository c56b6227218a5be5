// The per-type loaders: the walk of a record's fields by the rules of their kinds, driven by the field
// tables, the asset list and asset array, the registration hooks and the mark walks.
#include "database/db_local.h"

#include "core/com_print.h"
#include "database/database.h"
#include "database/db_gfx.h"
#include "sound/snd_alias_load.h"

#include <cassert>
#include <cstring>

// Zone records arrive with 32-bit codes in their pointer slots, and this code turns each slot into
// a native pointer in place. Load_XAssetListCustom must run first, since script-string fields and
// Load_XAssetArrayCustom both read g_varXAssetList. Each asset then goes through DB_LoadPiece,
// which places its bytes, DB_WalkRecord, which resolves its fields and recurses into inline
// pointees, and DB_RegisterLoadedAsset, whose header ends up in the slot. Mark_XAsset and
// DB_MarkRecord later follow the resolved pointers by the same field tables.
XAssetList g_varXAssetList;

namespace
{
// Keeps the low 32 bits of the pointer-sized slot. That is a code only until DB_SetSlot overwrites
// it; after that the result would be a truncated pointer.
uint32_t DB_SlotCode(const void* slot)
{
    uintptr_t code;
    memcpy(&code, slot, sizeof(code));
    return (uint32_t)code;
}

void DB_SetSlot(void* slot, const void* value)
{
    memcpy(slot, &value, sizeof(value));
}

[[noreturn]] void DB_RefuseField(const DBStoredType* t, const DBField* f)
{
    // The load is cancelled before the error is raised, because control does not come back from
    // Com_Error.
    DB_CancelLoadXFile();
    Com_Error(ERR_DROP, "Fastfile for zone '%s' holds '%s' data of '%s', which this build cannot load.",
              g_load.filename, f->name, t->name);
    __builtin_unreachable();
}

void DB_WalkRecord(uint8_t* native, const DBStoredType* t);
} // namespace

void DB_RefuseAssetField(const char* kind, const char* assetName, const char* field)
{
    DB_CancelLoadXFile();
    Com_Error(ERR_DROP, "Fastfile for zone '%s' holds %s '%s' with bad %s.", g_load.filename, kind, assetName,
              field);
    __builtin_unreachable();
}

namespace
{

void Load_XStringField(void* slot)
{
    // A slot has three cases: 0 gives a null string, DB_PTR_INLINE means the text comes next in
    // the stream, and other codes refer to text already placed.
    uint32_t code = DB_SlotCode(slot);
    const char* text = nullptr;
    if (code == DB_PTR_INLINE)
        text = Load_XStringCustom();
    else if (code)
        text = (const char*)DB_ConvertOffsetToPointer(code, &db_type_char);
    DB_SetSlot(slot, text);
}

// A reference by name (Load_FxEffectDefFromName): the name, then the asset found by it in its place.
void Load_AssetByName(XAssetType type, void* slot)
{
    Load_XStringField(slot);
    const char* name;
    memcpy(&name, slot, sizeof(name));
    // With no name the slot stays null, as Load_XStringField just left it.
    if (name)
        DB_SetSlot(slot, DB_FindXAssetHeader(type, name, true, -1).data);
}

// The canonical id of entry index of the zone's script-string table, as a 16-bit field holds it.
void Load_ScriptStringCustom(uint16_t* field)
{
    // The field goes from table index to string id in place, so it may be converted once: a second
    // pass would take the id for an index. A zone without a table has count 0, and even index 0 is
    // refused.
    if (*field >= g_varXAssetList.stringList.count)
        DB_CorruptZone("script string index outside the zone's table");
    *field = (uint16_t)g_varXAssetList.stringList.strings[*field];
}

// Callers must store the returned header rather than the pointer they passed, because DB_AddXAsset
// may answer with another one. The steps after registration work on that returned header too.
XAssetHeader DB_RegisterLoadedAsset(XAssetType type, void* native)
{
    XAssetHeader header;
    header.data = native;
    // The registry finds assets by name; one without a name cannot be registered.
    if (!DB_GetXAssetHeaderName(type, header))
        DB_CorruptZone("asset without a name");
    if (type == ASSET_TYPE_IMAGE)
        Load_InitGfxTexture(header.image);
    header = DB_AddXAsset(type, header);
    if (type == ASSET_TYPE_PACK_INDEX)
        DB_AddPack(header.packIndex);
    if (type == ASSET_TYPE_MENU)
        DB_MenuRegistered(header.menu);
    if (type == ASSET_TYPE_TECHNIQUE_SET)
        header.techniqueSet->cinematic = strcmp(header.techniqueSet->name, "cinematic") == 0;
    return header;
}

// An asset reference (Load_<T>Ptr): the asset follows inline, with an alias slot for later references,
// or an earlier one is named through its alias slot.
void DB_LoadAssetPtr(XAssetType type, void* slot)
{
    uint32_t code = DB_SlotCode(slot);
    DB_PushStreamPos(XFILE_BLOCK_TEMP);
    void* result = nullptr;
    if (code == DB_PTR_INLINE || code == DB_PTR_INLINE_ALIAS)
    {
        // Every type the asset list loads, and every type a record names, has its record's table.
        const DBStoredType* t = DB_GetAssetStoredType(type);
        assert(t);
        // The alias slot is reserved before the record is read but filled after registration, so
        // that later references through it get the registered header and not the record's load
        // address.
        void** alias = code == DB_PTR_INLINE_ALIAS ? DB_InsertPointer(type) : nullptr;
        uint8_t* native = (uint8_t*)DB_LoadPiece(t, 1);
        if (t->flags & DBT_WALK)
            DB_WalkRecord(native, t);
        result = DB_RegisterLoadedAsset(type, native).data;
        if (alias)
            *alias = result;
    }
    else if (code)
        result = DB_ConvertOffsetToAlias(code, type);
    DB_SetSlot(slot, result);
    DB_PopStreamPos();
}

// Pointees that follow in place may hold pointees in place again (a tree's children, a brush's sides and
// their planes, a chain of key handlers), each level a nest of the walk on the loader's stack: deeper
// nests than any record needs (a path tree 64 levels, a menu's handlers 128) are refused before they can
// exhaust it.
constexpr int DB_POINTEE_NEST_LIMIT = 256;
// Current depth of nested DB_LoadPointerField loads; it is back at 0 once the outermost guard has
// gone.
int s_pointeeNest;

// Scope guard for one level. The limit is tested before the increment, so a refused level leaves
// the count balanced although its destructor does not run. The 256th nested level still passes
// (255 becomes 256); the 257th is refused.
struct DBPointeeNest
{
    DBPointeeNest()
    {
        if (s_pointeeNest == DB_POINTEE_NEST_LIMIT)
            DB_CorruptZone("records nest too deeply");
        ++s_pointeeNest;
    }
    DBPointeeNest(const DBPointeeNest&) = delete;
    DBPointeeNest& operator=(const DBPointeeNest&) = delete;
    ~DBPointeeNest() { --s_pointeeNest; }
};

void DB_LoadPointerField(uint8_t* record, const DBStoredType* recordType, const DBField* f, void* slot)
{
    uint32_t code = DB_SlotCode(slot);
    if (!code)
    {
        DB_SetSlot(slot, nullptr);
        return;
    }
    // A field of unknown layout can only be a reference to something loaded elsewhere. It is
    // refused when it has no type to check the target against, or when its data would have to be
    // read here.
    if ((f->flags & DBF_UNKNOWN) && (!f->type || code == DB_PTR_INLINE || (f->flags & DBF_OWNED)))
        DB_RefuseField(recordType, f);
    // Owned fields skip this branch: for them a nonzero code of whatever value means that the data
    // follows in place.
    if (!(f->flags & DBF_OWNED) && code != DB_PTR_INLINE)
    {
        void* target = DB_ConvertOffsetToPointer(code, f->type);
        // The record's count must fit between the referenced position and the end of that piece:
        // 10 elements of 8 stored bytes need 80, so a room of 64 is refused. The 64-bit product
        // does not wrap as a 32-bit one could.
        if ((f->flags & DBF_BOUNDED) &&
            (uint64_t)DB_FieldCount(f, record) * f->type->storedSize > DB_ReferenceRoom(code))
            DB_CorruptZone("count past the table it points into");
        DB_SetSlot(slot, target);
        return;
    }
    int64_t count = DB_FieldCount(f, record);
    // Keeps the stored size of the array within 32 bits. With 16-byte elements the largest count
    // is 268435455.
    if (count < 0 || (f->type->storedSize && count > 0xFFFFFFFFll / f->type->storedSize))
        DB_CorruptZone("element count out of range");
    DBPointeeNest nest;
    if (f->pushBlock >= 0)
        DB_PushStreamPos(f->pushBlock);
    // The whole array is placed before an element is walked, since the elements' own pointees come
    // after the array in the stream.
    uint8_t* native = (uint8_t*)DB_LoadPiece(f->type, (uint32_t)count);
    if (f->type->flags & DBT_WALK)
        for (int64_t i = 0; i < count; ++i)
            DB_WalkRecord(native + i * f->type->nativeSize, f->type);
    // Text arrays are read as C strings later, so they must end in their terminating 0.
    if ((f->type->flags & DBT_STRING) && count && native[count - 1] &&
        DB_GetStreamIndex() != XFILE_BLOCK_LARGE_RUNTIME &&
        DB_GetStreamIndex() != XFILE_BLOCK_PHYSICAL_RUNTIME)
        DB_CorruptZone("text without its terminating 0");
    // The pop waits until after the text check, which asks for the block the text was placed in.
    if (f->pushBlock >= 0)
        DB_PopStreamPos();
    DB_SetSlot(slot, native);
}

// Resolves a record that DB_LoadPiece has already placed. Fields are taken in table order, and
// each inline pointee consumes stream bytes, so the table's order has to match the file's.
void DB_WalkRecord(uint8_t* native, const DBStoredType* t)
{
    if (t->unionMember || t->unionMemberOf)
    {
        // The record holds its stored bytes; the member chosen by its selector converts and walks them.
        uint8_t stored[512];
        if (t->storedSize > sizeof(stored))
            DB_CorruptZone("union record too large");
        // Conversion writes into the same memory it would read from, so the stored bytes are
        // copied out first.
        memcpy(stored, native, t->storedSize);
        // unionMemberOf picks the member from the whole record, unionMember from the selector
        // alone. The true says that the bytes are still in stored form; DB_MarkRecord passes false
        // for a native record.
        const DBStoredType* member = t->unionMemberOf ? t->unionMemberOf(stored, true)
                                                      : t->unionMember(DB_StoredUnionSelector(stored, t));
        // Clears what the chosen member does not fill, so no stored bytes remain in the native
        // record.
        memset(native, 0, t->nativeSize);
        DB_ConvertStoredRecord(stored, native, member);
        if (member->flags & DBT_WALK)
            DB_WalkRecord(native, member);
        return;
    }
    // This hook sees pointer slots that still hold codes; loadHook, at the end, sees them
    // resolved.
    if (t->readHook)
        t->readHook(native);
    if (t->pushBlock >= 0)
        DB_PushStreamPos(t->pushBlock);
    for (int i = 0; i < t->fieldCount; ++i)
    {
        const DBField* f = &t->fields[i];
        uint8_t* p = native + f->nativeOffset;
        switch (f->kind)
        {
        case DBF_STRING:
            for (int k = 0; k < f->count; ++k)
            {
                if (f->flags & DBF_SOUND_ALIAS_NAME)
                    Load_SndAliasCustom(reinterpret_cast<snd_alias_list_t**>(p + k * sizeof(void*)));
                else if (f->flags & DBF_ASSET_NAME)
                    Load_AssetByName((XAssetType)f->assetType, p + k * sizeof(void*));
                else
                    Load_XStringField(p + k * sizeof(void*));
            }
            break;
        case DBF_SCRIPT_STRING:
            for (int k = 0; k < f->count; ++k)
                Load_ScriptStringCustom((uint16_t*)(p + 2 * k));
            break;
        case DBF_EMBED:
            // Embedded records came in with their parent's bytes, so there is no piece to load,
            // only slots inside them to resolve.
            if (f->type->flags & DBT_WALK)
                for (int k = 0; k < f->count; ++k)
                    DB_WalkRecord(p + k * f->type->nativeSize, f->type);
            break;
        case DBF_PTR:
            // f->count is the number of slots in the record, while DB_FieldCount gives the
            // elements behind each slot. Two slots with a count of 5 read two arrays of 5.
            for (int k = 0; k < f->count; ++k)
                DB_LoadPointerField(native, t, f, p + k * sizeof(void*));
            break;
        case DBF_ASSET:
            for (int k = 0; k < f->count; ++k)
                DB_LoadAssetPtr((XAssetType)f->assetType, p + k * sizeof(void*));
            break;
        default:
            break;
        }
    }
    if (t->pushBlock >= 0)
        DB_PopStreamPos();
    if (t->loadHook)
        t->loadHook(native);
}

// Counterpart of DB_WalkRecord for loaded records: it reads nothing from the stream and changes no
// slot, but adds users to script strings and passes referenced assets to Mark_XAsset, which comes
// back here for their records.
void DB_MarkRecord(const uint8_t* native, const DBStoredType* t)
{
    if (t->unionMemberOf)
        t = t->unionMemberOf(native, false);
    for (int i = 0; i < t->fieldCount; ++i)
    {
        const DBField* f = &t->fields[i];
        const uint8_t* p = native + f->nativeOffset;
        switch (f->kind)
        {
        case DBF_SCRIPT_STRING:
            for (int k = 0; k < f->count; ++k)
            {
                uint16_t id;
                memcpy(&id, p + 2 * k, 2);
                // Id 0 stands for no string, as Load_XAssetListCustom stores it for an empty table
                // entry.
                if (id)
                    DB_SL_AddUser(id);
            }
            break;
        case DBF_EMBED:
            if (f->type->flags & DBT_WALK)
                for (int k = 0; k < f->count; ++k)
                    DB_MarkRecord(p + k * f->type->nativeSize, f->type);
            break;
        case DBF_PTR:
        {
            const uint8_t* target;
            memcpy(&target, p, sizeof(target));
            // A pointer whose pointee's layout is not known here was only ever loaded as a reference: the
            // table's own field walks what it points to, and the pointer has no count.
            if (!target || !f->type || !(f->type->flags & DBT_WALK) || (f->flags & DBF_UNKNOWN))
                break;
            int64_t count = DB_FieldCount(f, native);
            for (int64_t k = 0; k < count; ++k)
                DB_MarkRecord(target + k * f->type->nativeSize, f->type);
            break;
        }
        case DBF_ASSET:
            for (int k = 0; k < f->count; ++k)
            {
                XAssetHeader ref;
                memcpy(&ref.data, p + k * sizeof(void*), sizeof(void*));
                if (ref.data)
                    Mark_XAsset((XAssetType)f->assetType, ref);
            }
            break;
        default:
            break;
        }
    }
}
} // namespace

// The slot Load_XStringPtr works on. A caller passing false must have pointed it at a slot that
// still holds its code.
const char** varXStringPtr;

void Load_XStringPtr(bool atStreamPos)
{
    if (atStreamPos)
        varXStringPtr = (const char**)DB_LoadPiece(&db_type_XString, 1);
    Load_XStringField(varXStringPtr);
}

// Entry for loaders elsewhere. The record must already be placed, with its codes unresolved; a
// type without DBT_WALK has nothing to resolve and is left as it is.
void DB_WalkStoredRecord(uint8_t* native, const DBStoredType* t)
{
    if (t->flags & DBT_WALK)
        DB_WalkRecord(native, t);
}

void Load_XAssetListCustom()
{
    uint8_t stored[DB_XASSETLIST_BYTES];
    DB_LoadXFileData(stored, DB_XASSETLIST_BYTES);
    // Reads a word with its most significant byte first, whatever the host's order: bytes 00 00 01
    // 02 give 258.
    auto be32 = [&](int at)
    {
        return (uint32_t)stored[at] << 24 | (uint32_t)stored[at + 1] << 16 | (uint32_t)stored[at + 2] << 8 |
               stored[at + 3];
    };
    int32_t stringCount = (int32_t)be32(0);
    uint32_t stringsCode = be32(4);
    // The table stays empty until its last string is resolved, so a load that fails midway does
    // not leave a half-converted table here.
    g_varXAssetList.stringList.count = 0;
    g_varXAssetList.stringList.strings = nullptr;
    g_varXAssetList.assetCount = (int32_t)be32(8);
    uintptr_t assetsCode = be32(12);
    // For now the pointer holds the raw code, which Load_XAssetArrayCustom tests for nonzero and
    // then replaces with the array's address.
    memcpy(&g_varXAssetList.assets, &assetsCode, sizeof(assetsCode));

    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    if (stringsCode)
    {
        if (stringCount < 0)
            DB_CorruptZone("script string count out of range");
        unsigned int* ids = (unsigned int*)DB_LoadPiece(&db_type_ScriptString, (uint32_t)stringCount);
        // Each entry is converted in place from string code to string id. Inline texts follow the
        // array in entry order, so the loop must run forwards.
        for (int32_t i = 0; i < stringCount; ++i)
        {
            uint32_t code = ids[i];
            const char* text = nullptr;
            if (code == DB_PTR_INLINE)
                text = Load_XStringCustom();
            else if (code)
                text = (const char*)DB_ConvertOffsetToPointer(code, &db_type_char);
            ids[i] = text ? DB_SL_GetString(text) : 0;
        }
        g_varXAssetList.stringList.count = stringCount;
        g_varXAssetList.stringList.strings = ids;
    }
    DB_PopStreamPos();
}

void Load_XAssetArrayCustom()
{
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    if (g_varXAssetList.assets)
    {
        if (g_varXAssetList.assetCount < 0)
            DB_CorruptZone("asset count out of range");
        // All the type and header pairs are read first; the assets they announce follow in array
        // order.
        XAsset* assets = (XAsset*)DB_LoadPiece(&db_type_XAsset, (uint32_t)g_varXAssetList.assetCount);
        g_varXAssetList.assets = assets;
        for (int i = 0; i < g_varXAssetList.assetCount; ++i)
            Load_XAsset(false, &assets[i]);
    }
    DB_PopStreamPos();
}

void Load_XAsset(bool atStreamStart, XAsset* asset)
{
    // With true the passed asset is ignored and a new entry is read from the stream; with false it
    // must point to an entry already placed.
    if (atStreamStart)
        asset = (XAsset*)DB_LoadPiece(&db_type_XAsset, 1);
    int type = (int)asset->type;
    void* slot = &asset->header;
    if (type == ASSET_TYPE_STRINGTABLE)
    {
        // The string table's pointer pushes nothing and has no alias.
        uint32_t code = DB_SlotCode(slot);
        void* result = nullptr;
        if (code == DB_PTR_INLINE)
        {
            uint8_t* native = (uint8_t*)DB_LoadPiece(&db_type_StringTable, 1);
            DB_WalkRecord(native, &db_type_StringTable);
            result = DB_RegisterLoadedAsset(ASSET_TYPE_STRINGTABLE, native).data;
        }
        else if (code)
            result = DB_ConvertOffsetToPointer(code, &db_type_StringTable);
        DB_SetSlot(slot, result);
        return;
    }
    // Other types, such as 0, 19 or 28, get a null header and no stream bytes are read for them.
    bool loadable = (type >= 1 && type <= 18) || (type >= 20 && type <= 27) || (type >= 32 && type <= 34);
    if (!loadable)
    {
        DB_SetSlot(slot, nullptr);
        return;
    }
    DB_LoadAssetPtr((XAssetType)type, slot);
}

void Mark_XAsset(XAssetType type, XAssetHeader header)
{
    if (!header.data)
        return;
    // Called for its effect; the result is not used.
    DB_GetXAsset(type, header);
    const DBStoredType* t = DB_GetAssetStoredType(type);
    // Types without a table, or whose records hold nothing to walk, end here.
    if (t && (t->flags & DBT_WALK))
        DB_MarkRecord((const uint8_t*)header.data, t);
}
