// The pools the module's static initialisers take from physical memory, kept across the fixtures that
// roll physical memory back.
#pragma once

#include "core/pmem.h"

#include <cstdint>
#include <vector>

// Runs the static initialisers once for the test program and remembers both banks as they left them.
void StaticPools_Init();

// Rolls both banks back to where the static initialisers left them: their pools keep their place and
// their contents, everything taken later is given back.
void StaticPools_ResetPhysicalMemory();

// For tests of the allocator itself: while it lives, both banks are empty as right after PMem_Init; on
// destruction the pools' bytes and both banks' bookkeeping come back as they were.
class PristinePhysicalMemory
{
  public:
    PristinePhysicalMemory();
    ~PristinePhysicalMemory();
    PristinePhysicalMemory(const PristinePhysicalMemory&) = delete;
    PristinePhysicalMemory& operator=(const PristinePhysicalMemory&) = delete;

  private:
    PhysicalMemory saved_[2];
    std::vector<uint8_t> low_[2];
    std::vector<uint8_t> high_[2];
};
