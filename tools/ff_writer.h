// The fast-file writer: lays native asset records out in their stored form by the database's field
// tables, in exactly the order the loaders read them, and wraps the result in a fast file.
#pragma once

#include "database/xasset.h"
#include "render/r_font.h"

#include <cstdint>
#include <string>
#include <vector>

struct FFAsset
{
    XAssetType type;
    XAssetHeader header;
};

struct FFZone
{
    std::vector<std::string> scriptStrings;
    // Entry 0 is written as no string (canonical 0), so that records name "no string" by index 0.
    bool firstStringNull = false;
    // Assets in load order; an asset listed again (the same header) is written as an alias reference.
    std::vector<FFAsset> assets;
};

// The inflated content of a zone: XFile, asset list, stream and deferred pieces.
std::vector<uint8_t> FF_WriteInflated(const FFZone& zone);
// The same into content, whose storage (and the writer's) is kept from call to call.
void FF_WriteInflatedInto(std::vector<uint8_t>& content, const FFZone& zone);
struct DBStoredType;
// The inflated content of a stream holding just count records of type t, placed and walked in block
// (for loading records that no asset type holds yet).
std::vector<uint8_t> FF_WriteRecords(const DBStoredType* t, const void* records, uint32_t count, int block);
// Points every string member of a record of type t at an empty text, as the asset tools write a record
// whose texts are unset (the loader reads null as no text at all).
void FF_EmptyStrings(const DBStoredType* t, void* record);
// A whole fast file: the 12-byte header and the zlib stream of the content.
std::vector<uint8_t> FF_WrapFile(const std::vector<uint8_t>& inflated, const char* magic = "ZYffu100",
                                 uint32_t version = 411, int level = 1);
// The same into file, whose storage is kept from call to call (a fuzz target wraps a file every run).
void FF_WrapFileInto(std::vector<uint8_t>& file, const uint8_t* inflated, size_t size,
                     const char* magic = "ZYffu100", uint32_t version = 411, int level = 1);
std::vector<uint8_t> FF_WriteZone(const FFZone& zone);

// A stored (level 0) fast file of a base content of which each use changes a few bytes, and may cut
// the end: the bytes FF_WrapFileInto(..., Z_NO_COMPRESSION) gives for the changed content, but the file
// is written once and each change patches its byte and the stream's Adler-32 where they are. The fuzz
// targets change a handful of bytes of a zone's content every run.
class FFStoredFile
{
  public:
    FFStoredFile(const std::vector<uint8_t>& base, const char* magic = "ZYffu100", uint32_t version = 411);
    // Back to the base content.
    void Restore();
    size_t BaseSize() const { return m_base.size(); }
    // A byte of the content, before any cut.
    uint8_t Get(size_t at) const;
    void Set(size_t at, uint8_t value);
    // Ends the content after its first size bytes (at most its length); changes past it count for
    // nothing.
    void Cut(size_t size);
    // The base content with a fuzz input's changes: each three bytes a big-endian position (modulo the
    // base's size) and the byte to put there.
    void Spoil(const uint8_t* changes, size_t size);
    // The whole file for the content as it now is.
    const uint8_t* Data();
    size_t Size();

  private:
    static constexpr uint32_t ADLER_BASE = 65521;
    // The stored block's head after the file's 12-byte head and the stream's 2, and its content after it.
    static constexpr size_t BLOCK_AT = 12 + 2;
    static constexpr size_t CONTENT_AT = BLOCK_AT + 5;
    std::vector<uint8_t> m_base;
    std::vector<uint8_t> m_file;
    std::string m_magic;
    uint32_t m_version;
    // Past one stored block the content is wrapped whole each time, from this copy.
    bool m_whole;
    std::vector<uint8_t> m_content;
    std::vector<uint8_t> m_wrapped;
    // Sums over the base's first n bytes of byte and of byte times its position, modulo ADLER_BASE.
    std::vector<uint32_t> m_prefix1, m_prefix2;
    std::vector<size_t> m_changed; // positions that may differ from the base
    std::vector<uint8_t> m_isChanged;
    size_t m_length;
    bool m_done = false; // the file holds the content's length and check
    uint8_t* ContentBytes() { return m_file.data() + CONTENT_AT; }
};

// A font of the sample disc: the 96 glyphs of the letters 32 to 127, each advancing half the pixel height
// (at least 1), laid out on a 16 x 6 grid of its texture, and no materials. The record points into the
// holder, which must stay where it is while the font is written.
struct FFMonospaceFont
{
    std::string name;
    std::vector<Glyph> glyphs;
    Font_s font{};
};
void FF_MakeMonospaceFont(FFMonospaceFont* out, const char* name, int pixelHeight);

// The hash a material's texture and constant names are stored under: case-insensitive, each folded
// character taken as a signed 8-bit value whatever the host's char, so bytes from 0x80 on set the high
// bits.
uint32_t FF_MaterialNameHash(const char* name);

// Big-endian helpers for hand-built content.
void FF_PutU32(std::vector<uint8_t>& out, uint32_t v);
void FF_PutU16(std::vector<uint8_t>& out, uint16_t v);
void FF_PutString(std::vector<uint8_t>& out, const char* s);
// XFile with the given block sizes, as the first 40 bytes of a zone's content.
void FF_PutXFile(std::vector<uint8_t>& out, const uint32_t blockSize[8]);
