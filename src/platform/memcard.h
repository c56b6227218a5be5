// Flash-memory storage of the memory files' save buffers.
#pragma once

typedef void (*MemCardStoreCallback)(long result, void* userData);

// Both return 0 on success, else the flash library's (negative) result code.
int MemCard_Load(const char* path, void* data, unsigned long size);
int MemCard_StoreAsync(const char* path, void* data, unsigned long size, MemCardStoreCallback callback,
                       void* userData);
bool MemCard_IsBusy();
