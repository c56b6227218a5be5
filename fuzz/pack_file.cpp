// Arbitrary bytes as a pack's table of contents inside a zone (a count, its header, its entries) and the
// names looked up in it, separated by NUL bytes: the zone is loaded, its pack opened through the streaming
// file library, and every lookup's answer must be one of the pack's entries.
#include "core/com_print.h"
#include "database/database.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "host/dvd/dvd_control.h"
#include "platform/kes/kes.h"
#include "platform/kes/kes_internal.h"
#include "tools/ff_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
uint32_t TakeU32(const uint8_t*& p, const uint8_t* end)
{
    uint32_t v = 0;
    for (int i = 0; i < 4 && p < end; ++i)
        v = v << 8 | *p++;
    return v;
}

void StartOnce()
{
    static std::vector<uint8_t> kesMemory;
    if (!kesMemory.empty())
        return;
    Fuzz_StartEngineOnce();
    std::string disc = Fuzz_MakeScratchFolder("pack");
    FILE* f = fopen((disc + "/a.pak").c_str(), "wb");
    if (!f)
        abort();
    fputs("the pack's bytes, never read by a lookup", f);
    fclose(f);
    DVDHostSetDiscFolder(disc.c_str());
    kesResetForTest();
    kesInitParams params = {16, 1, 16, KES_BUFFER_MODE_NOBUFFER, KES_THREAD_MODE_SINGLE, nullptr};
    kesMemory.assign(kesInit(&params), 0);
    kesStart(kesMemory.data());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    DB_ResetDatabaseForTest();
    Fuzz_ResetServerStrings();
    DB_MemSetLimitForTest(4u << 20);

    // The first byte counts the entries; the header and the entries follow, then the names.
    const uint8_t* end = data + size;
    const uint8_t* p = data;
    size_t count = size ? *p++ : 0;
    PackIndex index = {};
    index.name = "a.pak";
    index.header.magic = TakeU32(p, end);
    index.header.timestamp = TakeU32(p, end);
    index.header.alignment = TakeU32(p, end);
    index.header.data_start = TakeU32(p, end);
    std::vector<PackIndexEntry> entries;
    while (p < end && entries.size() < count)
        entries.push_back({TakeU32(p, end), TakeU32(p, end), TakeU32(p, end)});
    index.header.count = uint32_t(entries.size());
    index.entries = entries.data();

    FFZone zone;
    zone.assets = {{ASSET_TYPE_PACK_INDEX, {.packIndex = &index}}};
    // Deflated as the writer deflates a zone of the disc.
    const std::vector<uint8_t> file = FF_WriteZone(zone);
    if (!DB_LoadZoneBytesForTest(file.data(), file.size(), "fuzz", 1))
        return 0;

    std::string names(reinterpret_cast<const char*>(p), size_t(end - p));
    names += '\0';
    for (size_t at = 0; at < names.size();)
    {
        const char* name = names.c_str() + at;
        at += strlen(name) + 1;
        db_stream_file* pack = nullptr;
        uint64_t offset = 0;
        uint32_t found = 0;
        if (!DB_FindInPackFile(name, &pack, &offset, &found))
            continue;
        bool known = false;
        uint32_t hash = DB_HashName(name);
        for (const PackIndexEntry& e : entries)
        {
            known |=
                e.hash == hash && e.size == found &&
                offset == uint64_t(index.header.data_start) + uint32_t(e.offset * index.header.alignment);
        }
        if (!known || !pack)
            __builtin_trap();
    }
    return 0;
}
