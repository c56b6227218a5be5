// Arbitrary bytes as the client's destructible table in a save, read over a table that holds two records:
// see fuzz_destructible_save.h.
#include "fuzz/fuzz_destructible_save.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDestructibles_Run(data, size, true);
}
