// Byte sources of the fast-file reader: zone files of the disc folder and caller-owned bytes. Both
// complete a read before returning, which the reader's asynchronous protocol allows.
#include "database/db_local.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct DiscContext
{
    int fd;
};

bool DB_DiscReadAsync(DBFile* file, void* dest, int size, int64_t offset, void (*completion)(int result))
{
    DiscContext* ctx = (DiscContext*)file->context;
    int done = 0;
    while (done < size)
    {
        ssize_t n = pread(ctx->fd, (uint8_t*)dest + done, size - done, offset + done);
        if (n < 0)
        {
            completion(-1);
            return true;
        }
        if (n == 0)
            break;
        done += (int)n;
    }
    completion(done);
    return true;
}

void DB_DiscClose(DBFile* file)
{
    DiscContext* ctx = (DiscContext*)file->context;
    close(ctx->fd);
    delete ctx;
    delete file;
}

struct MemoryContext
{
    const uint8_t* data;
};

bool DB_MemoryReadAsync(DBFile* file, void* dest, int size, int64_t offset, void (*completion)(int result))
{
    MemoryContext* ctx = (MemoryContext*)file->context;
    int64_t avail = file->size - offset;
    int n = avail < size ? (int)(avail < 0 ? 0 : avail) : size;
    if (n > 0)
        memcpy(dest, ctx->data + offset, n);
    completion(n);
    return true;
}

void DB_MemoryClose(DBFile* file)
{
    delete (MemoryContext*)file->context;
    delete file;
}
} // namespace

DBFile* DB_OpenDiscFile(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return nullptr;
    }
    DBFile* f = new DBFile{st.st_size, DB_DiscReadAsync, DB_DiscClose, new DiscContext{fd}};
    return f;
}

DBFile* DB_OpenMemoryFile(const void* data, int64_t size)
{
    return new DBFile{size, DB_MemoryReadAsync, DB_MemoryClose, new MemoryContext{(const uint8_t*)data}};
}

void DB_CloseFile(DBFile* file)
{
    if (file)
        file->close(file);
}
