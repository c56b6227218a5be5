// Arbitrary bytes as the profile list file: what passes the checked-file check is read into the list,
// which must come out with a current slot of -1 to 4 and every name ending inside its 32 bytes, and
// must store and read back unchanged.
#include "core/files.h"
#include "core/profiles.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> image(data, data + size);
    // Half the inputs are given a valid header, so the list's own reading is reached.
    if (size >= 12 && (data[0] & 1))
        reinterpret_cast<CheckedFileHeader*>(image.data())->Init(unsigned(size));
    int length = FS_CheckedFileDataLength(image.data(), int(image.size()));
    if (length < 0)
        return 0;
    PlayerProfileList list;
    std::memset(&list, 0x5A, sizeof(list));
    Com_PlayerProfileListFromBytes(&list, image.data() + 12, length);
    if (list.current < -1 || list.current >= PLAYER_PROFILE_COUNT)
        __builtin_trap();
    for (const char* name : list.names)
    {
        if (strnlen(name, PLAYER_PROFILE_NAME_SIZE) >= size_t(PLAYER_PROFILE_NAME_SIZE))
            __builtin_trap();
    }
    uint8_t stored[PLAYER_PROFILE_LIST_SIZE];
    Com_PlayerProfileListToBytes(&list, stored);
    PlayerProfileList again;
    Com_PlayerProfileListFromBytes(&again, stored, sizeof(stored));
    if (std::memcmp(&again, &list, sizeof(list)) != 0)
        __builtin_trap();
    return 0;
}
