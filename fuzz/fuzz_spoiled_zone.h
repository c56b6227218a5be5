// A writer-made zone that every run of a zone target spoils by its input and loads into a fresh database.
#pragma once

#include "core/com_print.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "tools/ff_writer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class FuzzSpoiledZone
{
  public:
    // Starts the engine, then writes the file of the base content once. Stored (level 0) blocks make a
    // stream the loader inflates as it does any other; a run's changes patch their bytes and the stream's
    // check in place.
    explicit FuzzSpoiledZone(const std::function<std::vector<uint8_t>()>& baseContent)
    {
        Fuzz_StartEngineOnce();
        // Nothing reads the prints of a run.
        com_printsDroppedForTest = true;
        file_ = new FFStoredFile(baseContent(), "ZYffu100", 411);
    }

    // The base content with the input's changes, loaded into an empty database; whether it loaded.
    bool Load(const uint8_t* data, size_t size)
    {
        DB_ResetDatabaseForTest();
        Fuzz_ResetServerStrings();
        DB_MemSetLimitForTest(4u << 20);
        file_->Spoil(data, size);
        return DB_LoadZoneBytesForTest(file_->Data(), file_->Size(), "fuzz", 1);
    }

  private:
    // Kept for the process: the fuzzer never ends a target cleanly.
    FFStoredFile* file_;
};
