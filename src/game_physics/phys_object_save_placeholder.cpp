// Saved physics objects with the least behaviour until saves of objects and their water state are
// built: an object is stored as its body state, every field four bytes, high byte first, and made anew
// from it.
#include "game_physics/phys_object.h"

#include "core/memfile.h"

#include <cstring>

namespace
{
constexpr int BODY_STATE_WORDS = PHYS_OBJ_SAVE_BYTES / 4;
static_assert(sizeof(BodyState) == PHYS_OBJ_SAVE_BYTES, "a saved object is one body state");
} // namespace

void Phys_ObjSave(int id, MemoryFile* memFile)
{
    BodyState state;
    Phys_GetStateFromBody(Phys_GetUserData(id), &state);
    uint32_t words[BODY_STATE_WORDS];
    std::memcpy(words, &state, sizeof(words));
    uint8_t bytes[PHYS_OBJ_SAVE_BYTES];
    for (int i = 0; i < BODY_STATE_WORDS; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<uint8_t>(words[i] >> (24 - 8 * b));
    MemFile_WriteData(memFile, PHYS_OBJ_SAVE_BYTES, bytes);
}

int Phys_ObjLoad(int worldIndex, MemoryFile* memFile, gjk_base_t* geom)
{
    uint8_t bytes[PHYS_OBJ_SAVE_BYTES];
    MemFile_ReadData(memFile, PHYS_OBJ_SAVE_BYTES, bytes);
    uint32_t words[BODY_STATE_WORDS];
    for (int i = 0; i < BODY_STATE_WORDS; ++i)
    {
        words[i] = 0;
        for (int b = 0; b < 4; ++b)
            words[i] = (words[i] << 8) | bytes[4 * i + b];
    }
    BodyState state;
    std::memcpy(&state, words, sizeof(state));
    return Phys_CreateBodyFromState(PhysWorld(worldIndex), &state, geom);
}
