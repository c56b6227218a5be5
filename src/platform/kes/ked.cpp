// Transfers of the driver interface: fitting a request to a driver's alignment rules and taking its
// completion.
#include "platform/kes/ked.h"

#include <cstring>

// Runs one transfer at a time through a driver's work record. kedIoExecute widens a read to
// aligned bounds, decides between the caller's memory and the bounce buffer, and starts the
// driver; kedIoComplete later trims the result back to the bytes asked for. The two share work,
// whose ioState decides what a completion may do.
static uint32_t kedRoundUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

kedError kedIoExecute(kedDriver* driver, const kedIoCommand* cmd)
{
    kedWork* work = &driver->work;
    const kedBuffer* buffer = driver->buffer;
    uint32_t offsetA;
    uint32_t sizeA;
    bool useBuffer = false;

    switch (cmd->requestType)
    {
    case KES_REQUEST_TYPE_WRITE:
        // Writes go to the driver as given, with no rounding and no bounce buffer.
        offsetA = cmd->fileOffset;
        sizeA = cmd->bufferSize;
        break;
    case KES_REQUEST_TYPE_READ:
    {
        // Nothing to read: complete at once, whatever the alignment.
        if (cmd->bufferSize == 0 || cmd->fileOffset >= cmd->fileSize)
        {
            work->bytesCompleted = 0;
            work->ioCommand = *cmd;
            work->ioState = KED_IO_STATE_WORKDONE;
            return KED_ERROR_NOERROR;
        }
        uint32_t A = buffer->addrAlignment;
        uint32_t S = buffer->sizeAlignment;
        uint32_t O = buffer->offsAlignment;
        offsetA = cmd->fileOffset / O * O;
        // Summed in 64 bits so a large size cannot wrap. With O 4 and S 32, offset 70 and size 50
        // give offsetA 68, wanted 52 and sizeA 64.
        uint64_t wanted = uint64_t(cmd->bufferSize) + cmd->fileOffset - offsetA;
        // The buffer size caps direct reads too, so a large request may complete with fewer bytes
        // than asked.
        sizeA = wanted >= buffer->size ? buffer->size : kedRoundUp(uint32_t(wanted), S);
        if (sizeA > buffer->size)
            sizeA = buffer->size;
        // Keeps the read from running past the file's last aligned block: a 100-byte file with S
        // 32 ends at 128.
        uint32_t endA = kedRoundUp(cmd->fileSize, S);
        if (uint64_t(offsetA) + sizeA > endA)
            sizeA = kedRoundUp(endA - offsetA, S);

        unsigned misaligned = 0;
        if (reinterpret_cast<uintptr_t>(cmd->buffer) % A != 0)
            misaligned |= 1;
        if (cmd->bufferSize % S != 0)
            misaligned |= 2;
        if (cmd->fileOffset % O != 0)
            misaligned |= 4;

        switch (driver->init->bufferMode)
        {
        case KES_BUFFER_MODE_NOBUFFER:
            if (misaligned)
                return KED_ERROR_UNALIGNED_ACCESS;
            break;
        case KES_BUFFER_MODE_UNALIGNED:
        case KES_BUFFER_MODE_VM: // no virtual-memory ranges on this host
            useBuffer = misaligned != 0;
            break;
        case KES_BUFFER_MODE_ALL:
            useBuffer = true;
            break;
        default:
            return KED_ERROR_UNALIGNED_ACCESS;
        }
        // Like the other error returns above, this leaves work untouched.
        if (useBuffer && !buffer->addr)
            return KED_ERROR_FAILURE;
        break;
    }
    default:
        return KED_ERROR_INVALID_ARGUMENTS;
    }

    work->usesBuffer = useBuffer;
    work->fileOffsetA = offsetA;
    work->bufferSizeA = sizeA;
    // The work is WORKING before the driver starts, so a completion can never find it IDLE.
    work->ioCommand = *cmd;
    work->ioState = KED_IO_STATE_WORKING;
    kedError error = driver->io->fnExecute(driver, cmd->fileHandle, cmd->requestType, offsetA,
                                           useBuffer ? buffer->addr : cmd->buffer, sizeA);
    if (error != KED_ERROR_NOERROR)
    {
        work->ioState = KED_IO_STATE_IDLE;
        return error;
    }
    return KED_ERROR_NOERROR;
}

void kedIoComplete(kedDriver* driver, unsigned transferred, int error)
{
    kedWork* work = &driver->work;
    // A cancelled transfer ends here whatever its result, and nothing is copied to the caller.
    if (work->ioState == KED_IO_STATE_CANCELING)
    {
        work->ioState = KED_IO_STATE_CANCELED;
        return;
    }
    if (work->ioState != KED_IO_STATE_WORKING)
        return;
    if (error == 0)
    {
        if (work->usesBuffer)
        {
            // Drops the bytes read only for alignment. For offset 70 read from 68, skip is 2; 64
            // bytes transferred leave 62, cut to the 50 requested.
            uint32_t skip = work->ioCommand.fileOffset - work->fileOffsetA;
            uint32_t count = transferred < skip ? 0 : transferred - skip;
            if (count > work->ioCommand.bufferSize)
                count = work->ioCommand.bufferSize;
            std::memcpy(work->ioCommand.buffer, static_cast<const uint8_t*>(driver->buffer->addr) + skip,
                        count);
            work->bytesCompleted = count;
        }
        else
            work->bytesCompleted = transferred;
        // Set after the copy and the count, so whoever sees WORKDONE finds both in place.
        work->ioState = KED_IO_STATE_WORKDONE;
    }
    else
        work->ioState = KED_IO_STATE_ERROR;
}
