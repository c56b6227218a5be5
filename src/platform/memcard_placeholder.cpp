// Flash-memory storage of the save buffers, with the least behaviour until the flash save area is
// built: there is no save area, so every load and store fails with the flash library's fatal result.
#include "platform/memcard.h"

constexpr int MEMCARD_NO_SAVE_AREA = -128;

int MemCard_Load(const char* path, void* data, unsigned long size)
{
    return MEMCARD_NO_SAVE_AREA;
}

int MemCard_StoreAsync(const char* path, void* data, unsigned long size, MemCardStoreCallback callback,
                       void* userData)
{
    return MEMCARD_NO_SAVE_AREA;
}

bool MemCard_IsBusy()
{
    return false;
}
