// Fixtures of the database suites: loading fast-file bytes as a zone on the calling thread, and a clean
// registry, zone table and zone memory around each test.
#pragma once

#include "database/db_local.h"
#include "support/test_support.h"
#include "tools/ff_writer.h"

#include <cstdint>
#include <vector>

// Loads bytes as zone name (taking a free zone slot with flags) the way the database thread does.
// Returns the zone slot. A Com_Error of the load unwinds through it.
int FF_LoadZoneBytes(const std::vector<uint8_t>& bytes, const char* name, int flags = 0);

// Bytes of a file over a byte source that counts its reads.
struct FFCountingFile
{
    DBFile file;
    const std::vector<uint8_t>* bytes;
    int reads;
};
void FF_InitCountingFile(FFCountingFile* f, const std::vector<uint8_t>* bytes);
// Loads through an already opened file (counting reads, or failing them).
int FF_LoadZoneFile(DBFile* file, const char* name, int flags = 0);

class DatabaseTest : public EngineTest
{
  protected:
    void SetUp() override;
    void TearDown() override;
};
