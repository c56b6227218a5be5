// The fast-file writer: lays native asset records out in their stored form by the database's field
// tables, in exactly the order the loaders read them, and wraps the result in a fast file.
#pragma once

#include "database/xasset.h"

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
// A whole fast file: the 12-byte header and the zlib stream of the content.
std::vector<uint8_t> FF_WrapFile(const std::vector<uint8_t>& inflated, const char* magic = "ZYffu100",
                                 uint32_t version = 411, int level = 1);
// The same into file, whose storage is kept from call to call (a fuzz target wraps a file every run).
void FF_WrapFileInto(std::vector<uint8_t>& file, const uint8_t* inflated, size_t size,
                     const char* magic = "ZYffu100", uint32_t version = 411, int level = 1);
std::vector<uint8_t> FF_WriteZone(const FFZone& zone);

// Big-endian helpers for hand-built content.
void FF_PutU32(std::vector<uint8_t>& out, uint32_t v);
void FF_PutU16(std::vector<uint8_t>& out, uint16_t v);
void FF_PutString(std::vector<uint8_t>& out, const char* s);
// XFile with the given block sizes, as the first 40 bytes of a zone's content.
void FF_PutXFile(std::vector<uint8_t>& out, const uint32_t blockSize[8]);
