// The fast-file writer: mirrors the load stream (blocks, positions, pushes, the delay list) while it
// emits each record's stored bytes and then walks its fields, so every pointee lands where the loader
// will look for it.
#include "tools/ff_writer.h"

#include "tools/ff_font_atlas.h"

#include "anim/xanim_parts.h"
#include "database/database.h"
#include "database/db_fields.h"
#include "sound/sound.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

// Folds case by setting bit 0x20 in each byte, so names that differ only in the case of ASCII
// letters hash alike. "Ab" gives 0x61, then 0x61 * 33 ^ 0x62 = 0xCE3; an empty name gives 0. The
// casts sign-extend bytes of 0x80 and up on every platform, whether its char is signed or not. The
// name must not be null.
uint32_t FF_MaterialNameHash(const char* name)
{
    uint32_t h = 0;
    for (const char* c = name; *c; ++c)
        h = (h * 33) ^ (uint32_t)(int32_t)(int8_t)((uint8_t)*c | 0x20);
    return h;
}

// Most significant byte first, whatever the host's order: 0x12345678 is appended as 12 34 56 78.
void FF_PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    const uint8_t bytes[4] = {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
    out.insert(out.end(), bytes, bytes + 4);
}

void FF_PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back((uint8_t)(v >> 8));
    out.push_back((uint8_t)v);
}

// The terminator is written too; EmitString reserves strlen + 1 bytes in the block to match.
void FF_PutString(std::vector<uint8_t>& out, const char* s)
{
    out.insert(out.end(), s, s + strlen(s) + 1);
}

// Ten words: the sum of the eight block sizes, a zero, then the sizes themselves in block order.
void FF_PutXFile(std::vector<uint8_t>& out, const uint32_t blockSize[8])
{
    uint32_t total = 0;
    for (int i = 0; i < 8; ++i)
        total += blockSize[i];
    FF_PutU32(out, total);
    FF_PutU32(out, 0);
    for (int i = 0; i < 8; ++i)
        FF_PutU32(out, blockSize[i]);
}

namespace
{
// The saved position belongs to the block being entered, not to the one being returned to; Pop
// needs it to rewind the temporary block.
struct FFStackEntry
{
    int returnBlock;
    uint32_t pos;
};

struct FFPlaced
{
    uint32_t code;
};

// Keeps two things in step: the bytes of the file, and the offset each piece will have in its
// block once loaded. Reference codes are made from the block offsets, never from positions in the
// byte vectors.
class FFStream
{
  public:
    // Room for a small zone from the start (a fuzz target writes one every run).
    FFStream() { main.reserve(4096); }
    std::vector<uint8_t> main;
    // Bytes of the large-runtime and physical-runtime blocks, which go into the file after
    // everything in main.
    std::vector<uint8_t> deferred;
    // The next free offset of each block. The line below keeps the furthest offset each has
    // reached, which becomes the block's size in the header.
    uint32_t pos[8] = {};
    uint32_t high[8] = {};
    int block = 0;
    std::vector<FFStackEntry> stack;
    // Shareable pieces outside block 0: native address to reference code.
    std::map<const void*, uint32_t> strings;
    // Keyed by the asset's native address; the code names the four-byte slot reserved for its
    // pointer in the virtual block, not the asset's own record.
    std::map<const void*, uint32_t> aliases;
    // Shared (not owned) pointees placed outside block 0: (native address, type) to reference code.
    std::map<std::pair<const void*, const DBStoredType*>, uint32_t> shared;
    std::vector<std::string> scriptStrings;

    // As a new stream, keeping the storage.
    void Clear()
    {
        main.clear();
        deferred.clear();
        memset(pos, 0, sizeof(pos));
        memset(high, 0, sizeof(high));
        block = 0;
        stack.clear();
        strings.clear();
        aliases.clear();
        shared.clear();
        scriptStrings.clear();
    }

    void Push(int b)
    {
        stack.push_back({block, pos[b]});
        block = b;
    }

    // Must pair with a Push, since the stack is read without a check. Only the temporary block is
    // rewound: entered at 16 and filled to 116, it is back at 16 afterwards, while high stays 116.
    // Other blocks keep what was placed in them.
    void Pop()
    {
        FFStackEntry e = stack.back();
        stack.pop_back();
        if (block == XFILE_BLOCK_TEMP)
            pos[XFILE_BLOCK_TEMP] = e.pos;
        block = e.returnBlock;
    }

    // Returns the aligned offset and moves the position past the piece: at position 13, align 4
    // and 8 bytes give offset 16 and leave the position at 24. The align must be a power of two
    // for the mask to work. The gap exists only in the loaded block; no padding byte enters the
    // file.
    uint32_t Place(uint32_t align, uint64_t bytes)
    {
        uint32_t at = (pos[block] + align - 1) & ~(align - 1);
        pos[block] = (uint32_t)(at + bytes);
        if (pos[block] > high[block])
            high[block] = pos[block];
        return at;
    }

    // Where a piece's stored bytes go by the current block's rule.
    std::vector<uint8_t>* Sink()
    {
        // Runtime data takes room in its block but has no bytes in the file, so callers must
        // handle a null sink.
        if (block == XFILE_BLOCK_RUNTIME)
            return nullptr;
        if (block == XFILE_BLOCK_LARGE_RUNTIME || block == XFILE_BLOCK_PHYSICAL_RUNTIME)
            return &deferred;
        return &main;
    }
};

// Copies the pointer out byte by byte, so the slot needs no particular alignment or declared type.
const void* FF_Pointer(const void* slot)
{
    const void* p;
    memcpy(&p, slot, sizeof(p));
    return p;
}

// Works in two steps for each record. EmitRecords places it and has StoreRecord write its bytes
// and settle a code for each pointer field; WalkRecord then takes those codes and emits the
// pointees that are stored inline. A record has to be emitted before it is walked.
class FFWriter
{
  public:
    FFStream s;

    // The code a pointer field is stored with, decided when its record is emitted.
    uint32_t StringCode(const char* text)
    {
        if (!text)
            return 0;
        // Strings are matched by address, not by content: equal texts at two addresses are stored
        // twice, while one address met again becomes a reference.
        auto it = s.strings.find(text);
        return it != s.strings.end() ? it->second : DB_PTR_INLINE;
    }

    // Only looks the asset up; WalkAsset adds the entry. So the first field to hold an asset gets
    // the inline-alias code, and fields stored after that walk get the reference to its slot.
    uint32_t AssetCode(const void* asset)
    {
        if (!asset)
            return 0;
        auto it = s.aliases.find(asset);
        return it != s.aliases.end() ? it->second : DB_PTR_INLINE_ALIAS;
    }

    void StoreRecord(const uint8_t* n, const DBStoredType* t, uint8_t* out)
    {
        if (t == &db_type_XAnimDeltaPart)
        {
            // Its tracks are owned: any non-zero code means they follow (see WriteDeltaPart).
            const XAnimDeltaPart* part = (const XAnimDeltaPart*)n;
            uint32_t codes[2] = {part->trans ? DB_PTR_INLINE : 0, part->quat ? DB_PTR_INLINE : 0};
            for (int k = 0; k < 2; ++k)
                for (int b = 0; b < 4; ++b)
                    out[4 * k + b] = (uint8_t)(codes[k] >> (24 - 8 * b));
            return;
        }
        // Unions are resolved to the member in use before any code is recorded. WalkRecord and
        // ZeroCodes resolve them in the same way, so all three arrive at the same key in
        // pendingCodes.
        if (t->unionMemberOf)
        {
            StoreRecord(n, t->unionMemberOf(n, false), out);
            return;
        }
        if (t->unionMember)
        {
            StoreRecord(n, t->unionMember(DB_NativeUnionSelector(n, t)), out);
            return;
        }
        if (!t->fields)
            throw std::runtime_error(std::string("no stored layout for ") + t->name);
        // The type is part of the key because a record embedded at offset 0 has the same address
        // as its owner. The reference stays valid while embedded records add entries of their own,
        // since inserting into a std::map moves no element.
        std::vector<uint32_t>& codes = pendingCodes[{n, t}];
        codes.clear();
        for (int i = 0; i < t->fieldCount; ++i)
        {
            const DBField* f = &t->fields[i];
            const uint8_t* np = n + f->nativeOffset;
            uint8_t* sp = out + f->storedOffset;
            for (int k = 0; k < f->count; ++k)
            {
                switch (f->kind)
                {
                case DBF_INT8:
                case DBF_BYTES:
                    // The whole array of single bytes is copied on the first pass, and the
                    // remaining passes of k do nothing.
                    if (k == 0)
                        memcpy(sp, np, f->count);
                    break;
                case DBF_INT16:
                case DBF_SCRIPT_STRING:
                {
                    uint16_t v;
                    memcpy(&v, np + 2 * k, 2);
                    sp[2 * k] = (uint8_t)(v >> 8);
                    sp[2 * k + 1] = (uint8_t)v;
                    break;
                }
                case DBF_INT32:
                {
                    uint32_t v;
                    memcpy(&v, np + 4 * k, 4);
                    for (int b = 0; b < 4; ++b)
                        sp[4 * k + b] = (uint8_t)(v >> (24 - 8 * b));
                    break;
                }
                case DBF_STRING:
                case DBF_PTR:
                case DBF_ASSET:
                {
                    const void* p = FF_Pointer(np + sizeof(void*) * k);
                    uint32_t code;
                    if (f->kind == DBF_STRING)
                        code = StringCode(FieldText(f, p));
                    else if (f->kind == DBF_ASSET)
                        code = AssetCode(p);
                    else if (!p)
                        code = 0;
                    else if (f->flags & DBF_OWNED)
                        code = DB_PTR_INLINE;
                    else
                    {
                        // The type must match as well as the address: an array's first element and
                        // that element's first member share an address but are different pointees.
                        auto it = s.shared.find({p, f->type});
                        code = it != s.shared.end() ? it->second : DB_PTR_INLINE;
                    }
                    // Such a field can still be stored as null or as a reference to something
                    // placed earlier; only storing its data inline is refused.
                    if (code == DB_PTR_INLINE && (f->flags & DBF_UNKNOWN))
                        throw std::runtime_error(std::string("cannot write the data of ") + t->name + "." +
                                                 f->name);
                    for (int b = 0; b < 4; ++b)
                        sp[4 * k + b] = (uint8_t)(code >> (24 - 8 * b));
                    // One code for every pointer, null ones included, so that the walk can count
                    // through them in step with the fields.
                    codes.push_back(code);
                    break;
                }
                case DBF_EMBED:
                    StoreRecord(np + k * f->type->nativeSize, f->type, sp + k * f->type->storedSize);
                    break;
                }
            }
        }
    }

    // Places count records at the current position and emits their stored bytes (Load_<T>Array(true)).
    // Shared elements are named before the records are written, so that records of the array may point
    // at each other (the node tree's children).
    uint32_t EmitRecords(const uint8_t* n, const DBStoredType* t, uint64_t count, bool shared = false)
    {
        uint32_t placed = s.Place(t->storedAlign, count * t->storedSize);
        // Nothing in the temporary block is named, because its space is reused after Pop. Elements
        // lie storedSize apart: placed at 32 with a stored size of 12, they are named at 32, 44
        // and 56. An address and type already named keep their first code.
        if (shared && s.block != XFILE_BLOCK_TEMP && s.block != XFILE_BLOCK_RUNTIME)
            for (uint64_t e = 0; e < count; ++e)
                s.shared.emplace(std::make_pair((const void*)(n + e * t->nativeSize), t),
                                 DB_MakeReferenceCode(s.block, placed + (uint32_t)e * t->storedSize));
        std::vector<uint8_t>* sink = s.Sink();
        // The codes are still recorded although no byte is written, because RecordCodes throws for
        // a record that has none.
        if (!sink)
        {
            // Runtime data is zero when loaded: every pointer in it is null.
            for (uint64_t i = 0; i < count; ++i)
                ZeroCodes(n + i * t->nativeSize, t);
            return placed;
        }
        size_t at = sink->size();
        // The new bytes start as zero, so any gap between stored fields is zero in the file.
        // StoreRecord never grows the sink, so the pointers into it hold for the whole loop.
        sink->resize(at + count * t->storedSize);
        for (uint64_t i = 0; i < count; ++i)
        {
            // A type without a field list is copied byte for byte, with no change of byte order.
            if (t->fieldCount == 0)
                memcpy(sink->data() + at + i * t->storedSize, n + i * t->nativeSize, t->storedSize);
            else
                StoreRecord(n + i * t->nativeSize, t, sink->data() + at + i * t->storedSize);
        }
        return placed;
    }

    void EmitString(const char* text)
    {
        int b = s.block;
        uint32_t at = s.Place(1, strlen(text) + 1);
        FF_PutString(s.main, text);
        // A string in the temporary block is not remembered, since a later piece will take its
        // place. It is stored again at its next use.
        if (b != XFILE_BLOCK_TEMP)
            s.strings.emplace(text, DB_MakeReferenceCode(b, at));
    }

    // The text a string field is stored as: the string, or the name of the alias list or asset it holds.
    static const char* FieldText(const DBField* f, const void* pointer)
    {
        // The pointer held here is an asset, not text, so its name is fetched through a header
        // built around it. A null pointer gives null text, which StringCode turns into code 0.
        if (f->flags & DBF_ASSET_NAME)
        {
            XAssetHeader header;
            header.data = const_cast<void*>(pointer);
            return pointer ? DB_GetXAssetHeaderName(f->assetType, header) : nullptr;
        }
        if (!(f->flags & DBF_SOUND_ALIAS_NAME))
            return (const char*)pointer;
        return pointer ? ((const snd_alias_list_t*)pointer)->aliasName : nullptr;
    }

    void WalkString(const char* text, uint32_t code)
    {
        if (code == DB_PTR_INLINE)
            EmitString(text);
    }

    // The temporary block is pushed and popped for every code, even when a null or a reference
    // leaves nothing to emit.
    void WalkAsset(XAssetType type, const void* asset, uint32_t code)
    {
        s.Push(XFILE_BLOCK_TEMP);
        if (code == DB_PTR_INLINE || code == DB_PTR_INLINE_ALIAS)
        {
            const DBStoredType* t = DB_GetAssetStoredType(type);
            if (!t)
                throw std::runtime_error(std::string("no stored layout for asset type ") +
                                         std::to_string(type));
            if (code == DB_PTR_INLINE_ALIAS)
            {
                // The slot for the asset's pointer takes four bytes of the virtual block but none
                // in the file. It is recorded before the asset's own record is emitted, so a field
                // inside the asset that leads back to it is stored as a reference and the walk
                // does not loop.
                s.Push(XFILE_BLOCK_VIRTUAL);
                uint32_t at = s.Place(4, 4);
                s.Pop();
                s.aliases.emplace(asset, DB_MakeReferenceCode(XFILE_BLOCK_VIRTUAL, at));
            }
            EmitRecords((const uint8_t*)asset, t, 1);
            WalkRecord((const uint8_t*)asset, t);
        }
        s.Pop();
    }

    // The walk of a record whose stored bytes were just emitted; the codes are recomputed as they were.
    // The frame count of the animation being walked chooses the width of its root-motion frame tables.
    uint16_t deltaNumframes = 0;

    // As a new writer, keeping the storage.
    void Clear()
    {
        s.Clear();
        deltaNumframes = 0;
        pendingCodes.clear();
    }

    // A track of a given size has size + 1 entries: size 9 writes ten indices. They are single
    // bytes while the animation has fewer than 256 frames and 16-bit from 256 on, so
    // deltaNumframes must already be that of the animation being walked.
    void WriteDeltaTable(const XAnimDynamicIndices* indices, uint16_t size)
    {
        if (deltaNumframes >= 256)
            EmitRecords((const uint8_t*)indices->_2, &db_type_ushort, size + 1u);
        else
            EmitRecords((const uint8_t*)indices->_1, &db_type_raw_byte, size + 1u);
    }

    // The root-motion tracks, piece by piece in the order the loader's hook reads them.
    void WriteDeltaPart(const XAnimDeltaPart* part)
    {
        if (const XAnimPartTrans* trans = part->trans)
        {
            DBDeltaTrackHeader header = {trans->size, trans->smallTrans, 0};
            EmitRecords((const uint8_t*)&header, &db_type_XAnimPartTrans, 1);
            // Size 0 means one constant value: the single frame is written, with neither index
            // table nor keys.
            if (!trans->size)
                EmitRecords((const uint8_t*)trans->u.frame0, &db_type_vec3, 1);
            else
            {
                const XAnimPartTransFrames& f = trans->u.frames;
                // The flag chooses between byte and 16-bit keys, and the same flag must choose the
                // type they are emitted with below. Without keys the stored code is 0, yet the
                // index table is still written.
                const void* keys = trans->smallTrans ? (const void*)f.frames._1 : (const void*)f.frames._2;
                DBDeltaTransFrames frames = {{f.mins[0], f.mins[1], f.mins[2]},
                                             {f.size[0], f.size[1], f.size[2]},
                                             keys ? DB_PTR_INLINE : 0};
                EmitRecords((const uint8_t*)&frames, &db_type_XAnimPartTransFrames, 1);
                WriteDeltaTable(&f.indices, trans->size);
                if (keys)
                    EmitRecords((const uint8_t*)keys,
                                trans->smallTrans ? &db_type_ByteVec : &db_type_UShortVec, trans->size + 1u);
            }
        }
        if (const XAnimDeltaPartQuat* quat = part->quat)
        {
            // Rotation keys have a single width here, so the header's small-key member is left 0.
            DBDeltaTrackHeader header = {quat->size, 0, 0};
            EmitRecords((const uint8_t*)&header, &db_type_XAnimDeltaPartQuat, 1);
            if (!quat->size)
                EmitRecords((const uint8_t*)quat->u.frame0, &db_type_XQuat2, 1);
            else
            {
                DBDeltaQuatFrames frames = {quat->u.frames.frames ? DB_PTR_INLINE : 0};
                EmitRecords((const uint8_t*)&frames, &db_type_XAnimDeltaPartQuatDataFrames, 1);
                WriteDeltaTable(&quat->u.frames.indices, quat->size);
                if (quat->u.frames.frames)
                    EmitRecords((const uint8_t*)quat->u.frames.frames, &db_type_XQuat2, quat->size + 1u);
            }
        }
    }

    void WalkRecord(const uint8_t* n, const DBStoredType* t)
    {
        // A delta part does not carry the frame count itself, so it is noted here, before the walk
        // reaches the part.
        if (t == &db_type_XAnimParts)
            deltaNumframes = ((const XAnimParts*)n)->numframes;
        // Has to come before RecordCodes, because StoreRecord keeps no codes for this type and the
        // lookup would throw.
        if (t == &db_type_XAnimDeltaPart)
        {
            WriteDeltaPart((const XAnimDeltaPart*)n);
            return;
        }
        if (t->unionMemberOf)
        {
            WalkRecord(n, t->unionMemberOf(n, false));
            return;
        }
        if (t->unionMember)
        {
            WalkRecord(n, t->unionMember(DB_NativeUnionSelector(n, t)));
            return;
        }
        if (!(t->flags & DBT_WALK))
            return;
        if (t == &db_type_MaterialTechnique)
        {
            // The passes follow the technique's record directly, and their pointees its name.
            const MaterialTechnique* technique = (const MaterialTechnique*)n;
            // All the passes are emitted before the first is walked, so they lie together in the
            // stream and no pointee falls between them.
            if (technique->passCount)
            {
                EmitRecords((const uint8_t*)technique->passArray, &db_type_MaterialPass,
                            technique->passCount);
                for (int i = 0; i < technique->passCount; ++i)
                    WalkRecord((const uint8_t*)&technique->passArray[i], &db_type_MaterialPass);
            }
        }
        // A negative pushBlock means the record's pointees stay in the current block.
        if (t->pushBlock >= 0)
            s.Push(t->pushBlock);
        std::vector<uint32_t> codes = RecordCodes(n, t);
        // Advances once for each string, asset or pointer element, just as StoreRecord pushed
        // them. A pointer kind handled in one of the two and not in the other would shift every
        // later code of the record.
        size_t c = 0;
        for (int i = 0; i < t->fieldCount; ++i)
        {
            const DBField* f = &t->fields[i];
            const uint8_t* p = n + f->nativeOffset;
            for (int k = 0; k < f->count; ++k)
            {
                switch (f->kind)
                {
                case DBF_STRING:
                    WalkString(FieldText(f, FF_Pointer(p + k * sizeof(void*))), codes[c++]);
                    break;
                case DBF_ASSET:
                    WalkAsset((XAssetType)f->assetType, FF_Pointer(p + k * sizeof(void*)), codes[c++]);
                    break;
                case DBF_PTR:
                {
                    const uint8_t* target = (const uint8_t*)FF_Pointer(p + k * sizeof(void*));
                    uint32_t code = codes[c++];
                    // A shared pointee placed before is named by its reference code.
                    if (!code || (!(f->flags & DBF_OWNED) && code != DB_PTR_INLINE))
                        break;
                    // The count is worked out from the record that holds the pointer, not from the
                    // pointee.
                    int64_t count = DB_FieldCount(f, n);
                    if (f->pushBlock >= 0)
                        s.Push(f->pushBlock);
                    // Every element of a shared array can be named, so later records may point into it.
                    EmitRecords(target, f->type, (uint64_t)count, !(f->flags & DBF_OWNED));
                    // Walked only once the whole array is emitted, so the elements stay contiguous
                    // and their pointees follow them.
                    for (int64_t e = 0; e < count; ++e)
                        WalkRecord(target + e * f->type->nativeSize, f->type);
                    if (f->pushBlock >= 0)
                        s.Pop();
                    break;
                }
                case DBF_EMBED:
                    // An embedded record's bytes went out with its owner, so only its pointees
                    // remain; its codes are under its own address and type.
                    WalkRecord(p + k * f->type->nativeSize, f->type);
                    break;
                default:
                    break;
                }
            }
        }
        if (t->pushBlock >= 0)
            s.Pop();
    }

    // The codes StoreRecord gave each record's pointer fields, in field order: the walk must follow the
    // codes as the loader will see them in the stored record, not as they would be decided later.
    std::map<std::pair<const uint8_t*, const DBStoredType*>, std::vector<uint32_t>> pendingCodes;

    // Takes the codes out of the map, so one emission serves one walk; a second walk without a new
    // emission throws.
    std::vector<uint32_t> RecordCodes(const uint8_t* n, const DBStoredType* t)
    {
        auto it = pendingCodes.find({n, t});
        if (it == pendingCodes.end())
            throw std::runtime_error(std::string("record walked before it was written: ") + t->name);
        std::vector<uint32_t> v = std::move(it->second);
        pendingCodes.erase(it);
        return v;
    }

    // Stands in for StoreRecord when there are no bytes to write: it follows the same unions and
    // embedded records, with 0 for every pointer, so the walk finds nothing to emit.
    void ZeroCodes(const uint8_t* n, const DBStoredType* t)
    {
        if (t->unionMemberOf)
        {
            ZeroCodes(n, t->unionMemberOf(n, false));
            return;
        }
        if (t->unionMember)
        {
            ZeroCodes(n, t->unionMember(DB_NativeUnionSelector(n, t)));
            return;
        }
        std::vector<uint32_t>& codes = pendingCodes[{n, t}];
        codes.clear();
        for (int i = 0; i < t->fieldCount; ++i)
        {
            const DBField* f = &t->fields[i];
            for (int k = 0; k < f->count; ++k)
            {
                if (f->kind == DBF_STRING || f->kind == DBF_ASSET || f->kind == DBF_PTR)
                    codes.push_back(0);
                else if (f->kind == DBF_EMBED)
                    ZeroCodes(n + f->nativeOffset + k * f->type->nativeSize, f->type);
            }
        }
    }
};
} // namespace

namespace
{
// Needs a new or cleared writer, because positions and known addresses carry over. The result is
// the block-size header, then main, then the deferred bytes; the header can only be made last,
// once every block's high mark is known.
void FF_WriteInflatedWith(FFWriter& w, const FFZone& zone, std::vector<uint8_t>& content)
{
    DB_InitStoredTypes();
    std::vector<uint8_t>& out = w.s.main;

    // The asset list and the script-string table (block 4).
    FF_PutU32(out, (uint32_t)zone.scriptStrings.size());
    FF_PutU32(out, zone.scriptStrings.empty() ? 0 : DB_PTR_INLINE);
    FF_PutU32(out, (uint32_t)zone.assets.size());
    FF_PutU32(out, zone.assets.empty() ? 0 : DB_PTR_INLINE);
    w.s.Push(XFILE_BLOCK_VIRTUAL);
    if (!zone.scriptStrings.empty())
    {
        w.s.Place(4, 4 * zone.scriptStrings.size());
        // The codes of all strings come first, then the texts. With three strings and
        // firstStringNull set, the codes are 0, inline, inline, and only the second and third
        // texts follow.
        for (size_t i = 0; i < zone.scriptStrings.size(); ++i)
            FF_PutU32(out, i == 0 && zone.firstStringNull ? 0 : DB_PTR_INLINE);
        for (size_t i = zone.firstStringNull ? 1 : 0; i < zone.scriptStrings.size(); ++i)
            w.EmitString(zone.scriptStrings[i].c_str());
    }
    w.s.Pop();

    w.s.Push(XFILE_BLOCK_VIRTUAL);
    if (!zone.assets.empty())
    {
        // Eight bytes for each asset: its type, then the code of its header.
        w.s.Place(4, 8 * zone.assets.size());
        // The header codes are decided in order, as each asset is met: an asset seen earlier in the list
        // is named through its alias slot. Codes of later assets depend on what earlier ones placed, so
        // the array is patched as the walk goes.
        size_t arrayAt = out.size();
        for (const FFAsset& a : zone.assets)
        {
            FF_PutU32(out, (uint32_t)a.type);
            FF_PutU32(out, 0);
        }
        // Used only for string tables, which get no alias slot: the first listing of one is stored
        // inline, and a repeat is stored as null.
        std::map<const void*, bool> listed;
        for (size_t i = 0; i < zone.assets.size(); ++i)
        {
            const FFAsset& a = zone.assets[i];
            uint32_t code;
            if (a.type == ASSET_TYPE_STRINGTABLE)
                code = listed[a.header.data] ? 0 : DB_PTR_INLINE;
            else
                code = w.AssetCode(a.header.data);
            listed[a.header.data] = true;
            // Patched through an index because out grows, and may move, as assets are written. The
            // code of asset 2 goes to the bytes at arrayAt + 20 to arrayAt + 23.
            for (int b = 0; b < 4; ++b)
                out[arrayAt + 8 * i + 4 + b] = (uint8_t)(code >> (24 - 8 * b));
            if (a.type == ASSET_TYPE_STRINGTABLE)
            {
                if (code == DB_PTR_INLINE)
                {
                    // Emitted straight into the virtual block, without the temporary block and
                    // alias slot that WalkAsset uses.
                    w.EmitRecords((const uint8_t*)a.header.data, &db_type_StringTable, 1);
                    w.WalkRecord((const uint8_t*)a.header.data, &db_type_StringTable);
                }
                continue;
            }
            w.WalkAsset(a.type, a.header.data, code);
        }
    }
    w.s.Pop();

    content.clear();
    content.reserve(DB_XFILE_BYTES + out.size() + w.s.deferred.size());
    // The high marks are used rather than the final positions, since the temporary block has been
    // rewound by now.
    FF_PutXFile(content, w.s.high);
    content.insert(content.end(), out.begin(), out.end());
    content.insert(content.end(), w.s.deferred.begin(), w.s.deferred.end());
}
} // namespace

std::vector<uint8_t> FF_WriteInflated(const FFZone& zone)
{
    FFWriter w;
    std::vector<uint8_t> content;
    FF_WriteInflatedWith(w, zone, content);
    return content;
}

void FF_WriteInflatedInto(std::vector<uint8_t>& content, const FFZone& zone)
{
    // One writer per thread, cleared for each zone: a fuzz target writes a zone every run, and a new
    // writer's storage was a good part of its run.
    thread_local FFWriter w;
    // Clearing before the write also drops whatever an earlier write that threw left behind, such
    // as blocks still pushed.
    w.Clear();
    FF_WriteInflatedWith(w, zone, content);
}

// Points every string field of one record at the same literal. Only the type's own fields are set;
// embedded records are not entered.
void FF_EmptyStrings(const DBStoredType* t, void* record)
{
    static const char* const empty = "";
    for (int i = 0; i < t->fieldCount; ++i)
    {
        const DBField* f = &t->fields[i];
        if (f->kind != DBF_STRING)
            continue;
        for (int k = 0; k < f->count; ++k)
            memcpy(static_cast<uint8_t*>(record) + f->nativeOffset + k * sizeof(void*), &empty, sizeof(empty));
    }
}

// Writes bare records with no asset or script-string list in front. As in WalkRecord, the whole
// array is emitted before any pointee.
std::vector<uint8_t> FF_WriteRecords(const DBStoredType* t, const void* records, uint32_t count, int block)
{
    DB_InitStoredTypes();
    FFWriter w;
    w.s.Push(block);
    w.EmitRecords((const uint8_t*)records, t, count);
    for (uint32_t i = 0; i < count; ++i)
        w.WalkRecord((const uint8_t*)records + (uint64_t)i * t->nativeSize, t);
    w.s.Pop();
    std::vector<uint8_t> content;
    FF_PutXFile(content, w.s.high);
    content.insert(content.end(), w.s.main.begin(), w.s.main.end());
    content.insert(content.end(), w.s.deferred.begin(), w.s.deferred.end());
    return content;
}

std::vector<uint8_t> FF_WrapFile(const std::vector<uint8_t>& inflated, const char* magic, uint32_t version,
                                 int level)
{
    std::vector<uint8_t> file;
    FF_WrapFileInto(file, inflated.data(), inflated.size(), magic, version, level);
    return file;
}

namespace
{
// What deflate gives at level 0, written out directly: the stream header, the bytes in stored blocks of
// at most 65,535 (the last one marked final, an empty one when there are no bytes) and the Adler-32
// check. Resetting a compressor clears its 128 KB of match tables, for no use when nothing is matched.
void FF_PutStoredStream(std::vector<uint8_t>& file, const uint8_t* inflated, size_t size)
{
    constexpr size_t STORED_MAX = 65535;
    // Rounded up, with at least one block: 65,536 bytes need two, of 65,535 and 1. Each block adds
    // five bytes, so that file part takes 2 + 10 + 65,536 + 4 = 65,552 bytes.
    size_t blocks = size ? (size + STORED_MAX - 1) / STORED_MAX : 1;
    size_t at = file.size();
    file.resize(at + 2 + 5 * blocks + size + 4);
    uint8_t* out = file.data() + at;
    *out++ = 0x78;
    *out++ = 0x01;
    size_t done = 0;
    // Runs once even for size 0, which writes the empty final block.
    do
    {
        size_t n = std::min(size - done, STORED_MAX);
        *out++ = done + n == size ? 1 : 0;
        // Deflate wants the length low byte first, followed by its complement: 5 is written as 05
        // 00 FA FF. The check at the end is high byte first.
        out[0] = (uint8_t)n;
        out[1] = (uint8_t)(n >> 8);
        out[2] = (uint8_t)~n;
        out[3] = (uint8_t)(~n >> 8);
        out += 4;
        // With no bytes the source may be null, which memcpy does not allow.
        if (n)
            memcpy(out, inflated + done, n);
        out += n;
        done += n;
    } while (done < size);
    uint32_t check = (uint32_t)adler32_z(adler32(0, nullptr, 0), inflated, size);
    for (int b = 0; b < 4; ++b)
        *out++ = (uint8_t)(check >> (24 - 8 * b));
}
} // namespace

// Replaces what the vector held, so inflated must not point into it. The magic needs eight
// readable bytes; no terminator is looked for.
void FF_WrapFileInto(std::vector<uint8_t>& file, const uint8_t* inflated, size_t size, const char* magic,
                     uint32_t version, int level)
{
    file.assign(magic, magic + 8);
    FF_PutU32(file, version);
    if (level == Z_NO_COMPRESSION)
    {
        FF_PutStoredStream(file, inflated, size);
        return;
    }
    // The same bytes as compress2 gives, but the compressor of each level is set up once per thread and
    // reset for each file: the fuzz targets wrap a file every run, and the set-up's allocations were a
    // good part of their time.
    struct Deflater
    {
        z_stream stream = {};
        // Set only after deflateInit succeeds, so the destructor, run when the thread ends, never
        // ends a stream that was not set up.
        bool ready = false;
        ~Deflater()
        {
            if (ready)
                deflateEnd(&stream);
        }
    };
    // One slot for each level from -1 (zlib's default) to 9, at index level + 1. The array never
    // moves, which matters because zlib's state points back to its z_stream.
    thread_local Deflater deflaters[11];
    if (level < Z_DEFAULT_COMPRESSION || level > Z_BEST_COMPRESSION)
        throw std::runtime_error("deflate failed");
    Deflater& d = deflaters[level - Z_DEFAULT_COMPRESSION];
    if (!d.ready)
    {
        if (deflateInit(&d.stream, level) != Z_OK)
            throw std::runtime_error("deflate failed");
        d.ready = true;
    }
    else if (deflateReset(&d.stream) != Z_OK)
        throw std::runtime_error("deflate failed");
    // The bound leaves room for the whole output, so one call with Z_FINISH must reach the end of
    // the stream; any other result is an error.
    uLong bound = deflateBound(&d.stream, (uLong)size);
    size_t at = file.size();
    file.resize(at + bound);
    d.stream.next_in = const_cast<Bytef*>(inflated);
    d.stream.avail_in = (uInt)size;
    d.stream.next_out = file.data() + at;
    d.stream.avail_out = (uInt)bound;
    if (deflate(&d.stream, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    file.resize(at + d.stream.total_out);
}

// Content of up to 65,535 bytes fits one stored block, so its file is built once and then edited
// in place. Anything longer is kept apart as content and wrapped anew by Data after a change.
FFStoredFile::FFStoredFile(const std::vector<uint8_t>& base, const char* magic, uint32_t version)
    : m_base(base), m_magic(magic, 8), m_version(version), m_whole(base.size() > 65535), m_length(base.size())
{
    if (m_whole)
    {
        m_content = base;
        return;
    }
    FF_WrapFileInto(m_file, base.data(), base.size(), magic, version, Z_NO_COMPRESSION);
    m_prefix1.assign(base.size() + 1, 0);
    m_prefix2.assign(base.size() + 1, 0);
    for (size_t j = 0; j < base.size(); ++j)
    {
        // Entry j covers the first j bytes: the first array sums the bytes, the second sums each
        // byte times its index, both modulo ADLER_BASE. A base of 3, 5 gives 0, 3, 8 and 0, 0, 5.
        // The extra entry lets Data read the sums for any cut length, the full one included.
        m_prefix1[j + 1] = (m_prefix1[j] + base[j]) % ADLER_BASE;
        m_prefix2[j + 1] = (uint32_t)((m_prefix2[j] + (uint64_t)j * base[j]) % ADLER_BASE);
    }
    m_isChanged.assign(base.size(), 0);
    m_done = true;
}

void FFStoredFile::Restore()
{
    m_done = false;
    if (m_whole)
    {
        m_length = m_base.size();
        m_content.assign(m_base.begin(), m_base.end());
        return;
    }
    uint8_t* content = ContentBytes();
    // Only the bytes on the list are put back, so the cost follows the number of changes and not
    // the size of the content.
    for (size_t at : m_changed)
    {
        content[at] = m_base[at];
        m_isChanged[at] = 0;
    }
    m_changed.clear();
    // A cut content's check went over the four bytes after its end.
    for (size_t at = m_length; at < m_length + 4 && at < m_base.size(); ++at)
        content[at] = m_base[at];
    // Set last, because the loop above needs the cut length to find the bytes the check covered.
    m_length = m_base.size();
}

uint8_t FFStoredFile::Get(size_t at) const
{
    return m_whole ? m_content[at] : m_file[CONTENT_AT + at];
}

void FFStoredFile::Set(size_t at, uint8_t value)
{
    // A position at or past the current end, for instance after a Cut, is ignored.
    if (at >= m_length)
        return;
    m_done = false;
    if (m_whole)
    {
        m_content[at] = value;
        return;
    }
    ContentBytes()[at] = value;
    // Each position is listed once however often it is set. Data adds the difference of every
    // listed position to the sums, so a duplicate would count twice.
    if (!m_isChanged[at])
    {
        m_isChanged[at] = 1;
        m_changed.push_back(at);
    }
}

// Starts from the base, then reads triples: a two-byte position, high byte first, and the new
// value. With a base of 200 bytes, 01 02 FF sets byte 258 % 200 = 58 to 0xFF. One or two bytes
// left over are ignored. The base must not be empty when there is a triple to apply.
void FFStoredFile::Spoil(const uint8_t* changes, size_t size)
{
    Restore();
    for (size_t i = 0; i + 3 <= size; i += 3)
        Set((size_t(changes[i]) << 8 | changes[i + 1]) % BaseSize(), changes[i + 2]);
}

// Can only shorten. Changes past the new end stay on the list, where Data skips them and Restore
// still undoes them.
void FFStoredFile::Cut(size_t size)
{
    size = std::min(size, m_length);
    m_done = false;
    if (m_whole)
        m_content.resize(size);
    m_length = size;
}

// The check is brought up to date only here, so many edits cost one update. The pointer is into a
// member vector: take it again after any change.
const uint8_t* FFStoredFile::Data()
{
    if (m_whole)
    {
        if (!m_done)
            FF_WrapFileInto(m_wrapped, m_content.data(), m_content.size(), m_magic.c_str(), m_version,
                            Z_NO_COMPRESSION);
        m_done = true;
        return m_wrapped.data();
    }
    if (!m_done)
    {
        // Adler-32 of n bytes: a = 1 + sum of c[j], b = n + sum of (n - j) c[j].
        uint64_t n = m_length;
        uint64_t s1 = m_prefix1[n], s2 = m_prefix2[n];
        const uint8_t* content = ContentBytes();
        for (size_t at : m_changed)
            if (at < n)
            {
                // The difference to the base byte, with ADLER_BASE added first so that the
                // unsigned subtraction cannot fall below zero.
                uint64_t d = (content[at] + ADLER_BASE - m_base[at]) % ADLER_BASE;
                s1 += d;
                s2 += at % ADLER_BASE * d;
            }
        s1 %= ADLER_BASE;
        s2 %= ADLER_BASE;
        uint32_t a = (uint32_t)((1 + s1) % ADLER_BASE);
        // The sum of (n - j) c[j] equals n * s1 - s2, and ADLER_BASE is added before s2 is taken
        // away to stay above zero. For the bytes 3, 5: s1 = 8 and s2 = 5, so a = 9 and b = 2 + 16
        // - 5 = 13.
        uint32_t b = (uint32_t)((n % ADLER_BASE + n % ADLER_BASE * s1 + ADLER_BASE - s2) % ADLER_BASE);
        uint32_t check = b << 16 | a;
        uint8_t* head = m_file.data() + BLOCK_AT;
        head[0] = 1;
        head[1] = (uint8_t)n;
        head[2] = (uint8_t)(n >> 8);
        head[3] = (uint8_t)~n;
        head[4] = (uint8_t)(~n >> 8);
        // After a Cut the check overwrites the four bytes that follow the new end, which is why
        // Restore repairs them.
        uint8_t* tail = ContentBytes() + n;
        for (int i = 0; i < 4; ++i)
            tail[i] = (uint8_t)(check >> (24 - 8 * i));
        m_done = true;
    }
    return m_file.data();
}

size_t FFStoredFile::Size()
{
    if (m_whole)
        return Data(), m_wrapped.size();
    // Computed from the current length, because m_file keeps its full size after a Cut.
    return CONTENT_AT + m_length + 4;
}

std::vector<uint8_t> FF_WriteZone(const FFZone& zone)
{
    return FF_WrapFile(FF_WriteInflated(zone));
}

void FF_MakeMonospaceFont(FFMonospaceFont* out, const char* name, int pixelHeight)
{
    constexpr int GLYPHS = FF_FONT_GLYPH_COUNT;
    constexpr int COLUMNS = FF_FONT_ATLAS_COLUMNS;
    constexpr int ROWS = FF_FONT_ATLAS_ROWS;
    constexpr int LETTERS = 96;
    out->name = name;
    out->glyphs.assign(GLYPHS, Glyph{});
    // Half the height, but at least 1: height 16 gives 8, and height 1 gives 1 instead of a glyph
    // with no width.
    const int advance = pixelHeight / 2 > 0 ? pixelHeight / 2 : 1;
    for (int i = 0; i < GLYPHS; ++i)
    {
        Glyph& g = out->glyphs[i];
        // The letters 32 to 127 are read directly by letter; the buttons past them are found by search,
        // in their letter order.
        g.letter = (unsigned short)(i < LETTERS ? 32 + i : FF_FONT_BUTTON_LETTERS[i - LETTERS]);
        g.x0 = 0;
        // The glyph reaches from its full height above the origin down to it. The field is a
        // signed byte, so heights up to 128 survive the cast.
        g.y0 = (signed char)-pixelHeight;
        g.dx = (unsigned char)advance;
        g.pixelWidth = (unsigned char)advance;
        g.pixelHeight = (unsigned char)pixelHeight;
        // Texture coordinates are fractions of the atlas: cells are filled row by row, and the far
        // edges are those of the next column and row.
        g.s0 = (float)(i % COLUMNS) / COLUMNS;
        g.t0 = (float)(i / COLUMNS) / ROWS;
        g.s1 = (float)(i % COLUMNS + 1) / COLUMNS;
        g.t1 = (float)(i / COLUMNS + 1) / ROWS;
    }
    out->font = Font_s{};
    // The font points into out's own name and glyph storage, so neither may be changed or
    // destroyed while the font is in use.
    out->font.fontName = out->name.c_str();
    out->font.pixelHeight = pixelHeight;
    out->font.glyphCount = GLYPHS;
    out->font.glyphs = out->glyphs.data();
}
