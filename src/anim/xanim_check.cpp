// The refusing walk over an animation's streams: the decoder carries bare cursors and trusts the counts,
// so an asset is checked once, whole, before anything decodes it.
#include "anim/xanim_parts.h"

#include "core/com_print.h"

#include <cmath>

namespace
{
// Walks an animation's seven streams counting elements instead of decoding them, and raises a drop
// error at the first mismatch. XAnimCheckParts tests the rates, notetracks, stream pointers and
// bone counts first, then goes through the rotation tracks and the translation tracks kind by
// kind. One set of cursors serves the whole walk, and a take moves one of them forward, so the
// order of takes decides what later reads mean. At the end the cursors must equal the stream
// counts; the root-motion tables, which lie outside the streams, come last.
struct XAnimStreamCheck
{
    const XAnimParts* parts;
    int64_t dataByte, dataShort, dataInt, randomDataByte, randomDataShort, randomDataInt, indices;
};

// The callers go straight on to use what they have just refused, so this relies on Com_Error not
// returning.
void XAnim_Refuse(const XAnimParts* parts, const char* what)
{
    // The escape stands in a literal of its own because a hex escape takes in every hex digit
    // after it: joined to "animation" it would read as \x15a.
    Com_Error(ERR_DROP,
              "\x15"
              "animation '%s' is corrupt: %s",
              parts->name ? parts->name : "", what);
}

// Takes n elements of a stream, refusing a stream that holds fewer.
int64_t XAnim_Take(XAnimStreamCheck* c, int64_t* used, int64_t count, int64_t n)
{
    // Compares with what is left rather than adding to the cursor. With 10 elements and 8 used,
    // taking 2 returns 8 and moves the cursor to 10, while taking 3 is refused before the cursor
    // moves.
    if (n > count - *used)
        XAnim_Refuse(c->parts, "a stream is shorter than its tracks");
    int64_t at = *used;
    *used += n;
    return at;
}

// The table has n + 1 entries, and n must be at least 1. Fixed ends and strictly rising values
// together keep every entry within first..last and rule out duplicate frames, so neighbouring keys
// are at least one frame apart. An animation of 0 frames can't pass, since its first and last
// entries would be equal.
template <typename T>
void XAnim_CheckTable(const XAnimParts* parts, const T* table, int n, int first, int last)
{
    if (table[0] != first || table[n] != last)
        XAnim_Refuse(parts, "a frame table does not span its keys");
    for (int i = 0; i < n; ++i)
        if (table[i] >= table[i + 1])
            XAnim_Refuse(parts, "a frame table is not ascending");
}

// Reads an animated track's key count and frame table; returns the key count minus one.
int XAnim_CheckAnimatedTrack(XAnimStreamCheck* c)
{
    const XAnimParts* p = c->parts;
    // The stream's shorts are signed; without the cast a stored count above 32767 would turn
    // negative and be refused as too few keys.
    int t = (uint16_t)p->dataShort[XAnim_Take(c, &c->dataShort, p->dataShortCount, 1)];
    if (t < 1)
        XAnim_Refuse(p, "an animated track has fewer than two keys");
    // Frame numbers run up to numframes itself, so 255 is the last length whose table fits in
    // bytes.
    if (p->numframes < 256)
    {
        // Taking before the table is looked at proves that all t + 1 entries lie inside the
        // stream.
        int64_t at = XAnim_Take(c, &c->dataByte, p->dataByteCount, t + 1);
        XAnim_CheckTable(p, p->dataByte + at, t, 0, p->numframes);
    }
    else if (t < 64)
    {
        int64_t at = XAnim_Take(c, &c->dataShort, p->dataShortCount, t + 1);
        XAnim_CheckTable(p, (const uint16_t*)p->dataShort + at, t, 0, p->numframes);
    }
    else
    {
        // From 64 up, the full table lies in indices, and dataShort holds every 256th entry of it
        // plus the last. For t = 256 that is one step, entries 0 and 256; for t = 257 it is two,
        // entries 0, 256 and 257.
        int coarse = ((t - 1) >> 8) + 1;
        const uint16_t* table =
            (const uint16_t*)p->dataShort + XAnim_Take(c, &c->dataShort, p->dataShortCount, coarse + 1);
        const uint16_t* full = p->indices + XAnim_Take(c, &c->indices, p->indexCount, t + 1);
        XAnim_CheckTable(p, full, t, 0, p->numframes);
        // j << 8 stays below t, so these reads remain in the table just checked. The closing entry
        // is compared apart because t is seldom a multiple of 256.
        for (int j = 0; j < coarse; ++j)
            if (table[j] != full[j << 8])
                XAnim_Refuse(p, "a coarse frame table does not match its keys");
        if (table[coarse] != full[t])
            XAnim_Refuse(p, "a coarse frame table does not match its keys");
    }
    return t;
}
// A delta track's inline frame table of size + 1 entries; size 0 is a constant key with no table.
void XAnim_CheckDeltaTable(const XAnimParts* parts, int size, const XAnimDynamicIndices* indices)
{
    // Must return before the table check, which would read entries a constant key does not have.
    if (!size)
        return;
    if (parts->numframes < 256)
        XAnim_CheckTable(parts, indices->_1, size, 0, parts->numframes);
    else
        XAnim_CheckTable(parts, indices->_2, size, 0, parts->numframes);
}
} // namespace

void XAnimCheckParts(const XAnimParts* parts)
{
    // The rates scale every step of time and the length, and notetrack times are compared with positions
    // and turned into fractions of a step: one that is not finite would carry NaN into the trees'
    // positions, the lengths scripts read and the notify fractions.
    if (!std::isfinite(parts->framerate))
        XAnim_Refuse(parts, "its frame rate is not finite");
    if (!std::isfinite(parts->frequency))
        XAnim_Refuse(parts, "its frequency is not finite");
    // Comes before the loop below, which reads through the pointer.
    if (parts->notifyCount && !parts->notify)
        XAnim_Refuse(parts, "its notetracks are missing");
    for (int i = 0; i < parts->notifyCount; ++i)
        if (!std::isfinite(parts->notify[i].time))
            XAnim_Refuse(parts, "a notetrack time is not finite");

    // A stream is stored as a pointer code beside its count, so a count can come without its data.
    const struct
    {
        int64_t count;
        const void* data;
    } streams[] = {
        {parts->dataByteCount, parts->dataByte},
        {parts->dataShortCount, parts->dataShort},
        {parts->dataIntCount, parts->dataInt},
        {parts->randomDataByteCount, parts->randomDataByte},
        {parts->randomDataShortCount, parts->randomDataShort},
        {parts->randomDataIntCount, parts->randomDataInt},
        {parts->indexCount, parts->indices},
    };
    // The takes compare counts only, so without this test a stream with a count and a null pointer
    // would be read by the walk itself.
    for (const auto& stream : streams)
        if (stream.count && !stream.data)
            XAnim_Refuse(parts, "a stream is missing");

    XAnimStreamCheck c = {parts, 0, 0, 0, 0, 0, 0, 0};
    int rotTracks = 0, transTracks = 0;
    // The sum includes the bones without rotation, so every bone is counted under exactly one
    // rotation kind. Translation tracks name their bone, so there may be fewer of them than bones,
    // but not more.
    for (int kind = XANIM_ROT_NONE; kind <= XANIM_ROT_QUAT48_CONST; ++kind)
        rotTracks += parts->boneCount[kind];
    for (int kind = XANIM_TRANS_BYTE; kind <= XANIM_TRANS_NONE; ++kind)
        transTracks += parts->boneCount[kind];
    int bones = parts->boneCount[XANIM_BONE_TOTAL];
    if (rotTracks != bones || transTracks > bones)
        XAnim_Refuse(parts, "its track counts do not match its bones");

    // Starts after XANIM_ROT_NONE, whose bones take nothing from the streams. Key counts, frame
    // tables and constant keys share dataShort, so visiting the kinds in another order would read
    // a key as a count.
    for (int kind = XANIM_ROT_YAW; kind <= XANIM_ROT_QUAT48_CONST; ++kind)
    {
        for (int n = parts->boneCount[kind]; n; --n)
        {
            switch (kind)
            {
            case XANIM_ROT_YAW:
                // The inner call runs before the take and moves only the table cursors, so the
                // keys are taken from an undisturbed random stream. It returns the key count minus
                // one, hence the + 1.
                XAnim_Take(&c, &c.randomDataShort, parts->randomDataShortCount,
                           XAnim_CheckAnimatedTrack(&c) + 1);
                break;
            case XANIM_ROT_QUAT32:
                XAnim_Take(&c, &c.randomDataInt, parts->randomDataIntCount, XAnim_CheckAnimatedTrack(&c) + 1);
                break;
            case XANIM_ROT_QUAT48:
                // Three shorts a key: a track with t = 4 has 5 keys and takes 15. The product is
                // widened first so that it can't overflow an int.
                XAnim_Take(&c, &c.randomDataShort, parts->randomDataShortCount,
                           3 * (int64_t)(XAnim_CheckAnimatedTrack(&c) + 1));
                break;
            case XANIM_ROT_YAW_CONST:
                XAnim_Take(&c, &c.dataShort, parts->dataShortCount, 1);
                break;
            case XANIM_ROT_QUAT32_CONST:
                XAnim_Take(&c, &c.dataInt, parts->dataIntCount, 1);
                break;
            // Only XANIM_ROT_QUAT48_CONST is left for this case: one key of three shorts.
            default:
                XAnim_Take(&c, &c.dataShort, parts->dataShortCount, 3);
                break;
            }
        }
    }
    for (int kind = XANIM_TRANS_BYTE; kind <= XANIM_TRANS_NONE; ++kind)
    {
        for (int n = parts->boneCount[kind]; n; --n)
        {
            // The bone byte comes before the track's frame table, which in an animation under 256
            // frames is taken from the same byte stream. XANIM_TRANS_NONE has this byte and
            // nothing more.
            if (parts->dataByte[XAnim_Take(&c, &c.dataByte, parts->dataByteCount, 1)] >= bones)
                XAnim_Refuse(parts, "a translation names a bone it does not have");
            if (kind == XANIM_TRANS_CONST)
                XAnim_Take(&c, &c.dataInt, parts->dataIntCount, 3);
            else if (kind != XANIM_TRANS_NONE)
            {
                int t = XAnim_CheckAnimatedTrack(&c);
                XAnim_Take(&c, &c.dataInt, parts->dataIntCount, 6);
                if (kind == XANIM_TRANS_BYTE)
                    XAnim_Take(&c, &c.randomDataByte, parts->randomDataByteCount, 3 * (int64_t)(t + 1));
                else
                    XAnim_Take(&c, &c.randomDataShort, parts->randomDataShortCount, 3 * (int64_t)(t + 1));
            }
        }
    }
    // Leftover elements mean that counts and tracks disagree, even though no take ran short.
    if (c.dataByte != parts->dataByteCount || c.dataShort != parts->dataShortCount ||
        c.dataInt != parts->dataIntCount || c.randomDataByte != parts->randomDataByteCount ||
        c.randomDataShort != parts->randomDataShortCount || c.randomDataInt != parts->randomDataIntCount ||
        c.indices != parts->indexCount)
        XAnim_Refuse(parts, "a stream is longer than its tracks");
    if (parts->bDelta && parts->deltaPart)
    {
        if (const XAnimDeltaPartQuat* quat = parts->deltaPart->quat)
        {
            XAnim_CheckDeltaTable(parts, quat->size, &quat->u.frames.indices);
            // Size 0 keeps its single key inline, so only a larger size needs the pointer.
            if (quat->size && !quat->u.frames.frames)
                XAnim_Refuse(parts, "a root-motion track has no keys");
        }
        if (const XAnimPartTrans* trans = parts->deltaPart->trans)
        {
            XAnim_CheckDeltaTable(parts, trans->size, &trans->u.frames.indices);
            // smallTrans selects which key pointer is in use, so only that one is tested.
            if (trans->size && !(trans->smallTrans ? (const void*)trans->u.frames.frames._1
                                                   : (const void*)trans->u.frames.frames._2))
                XAnim_Refuse(parts, "a root-motion track has no keys");
        }
    }
}
