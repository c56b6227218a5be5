// The developer menu's test maps: names and fast files from three dvars, each marked by whether its fast
// file is on the disc.
#include "core/dvar.h"
#include "core/files.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "ui/ui_menus.h"
#include "ui/ui_settings.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int TEST_MAP_LIST_TEXT_SIZE = 2048; // of each dvar's value, 2,047 characters are kept
constexpr int TEST_MAP_FEEDER = 44;
constexpr int OS_PATH_SIZE = 256;

// Copies piece index of the ';'-separated list into out; a missing piece leaves it empty.
void TestMaps_GetPiece(const char* list, int index, char* out, int outSize)
{
    const char* piece = list;
    for (int i = 0; i < index; ++i)
    {
        piece = strchr(piece, ';');
        if (!piece)
        {
            out[0] = 0;
            return;
        }
        ++piece;
    }
    const char* end = strchr(piece, ';');
    const int length = end ? static_cast<int>(end - piece) : static_cast<int>(strlen(piece));
    const int kept = std::min(length, outSize - 1);
    memcpy(out, piece, static_cast<size_t>(kept));
    out[kept] = 0;
}

// The names come from dvars anyone may set: only a plain file name is looked for on the disc, so that a
// name cannot reach a file outside the fast files.
bool TestMaps_IsPlainFileName(const char* name)
{
    return !strchr(name, '/') && !strchr(name, '\\') && !strstr(name, "..");
}

bool TestMaps_IsOnDisk(const char* bsp)
{
    if (!TestMaps_IsPlainFileName(bsp))
        return false;
    char path[OS_PATH_SIZE];
    DB_BuildOSPath(bsp, sizeof(path), path);
    const fileHandle_t file = FS_FileOpenReadBinary(path);
    if (!file)
        return false;
    FS_FileClose(file);
    return true;
}
} // namespace

void UI_LoadTestMapNames(int localClientNum)
{
    uiInfo_s* uiInfo = UI_GetInfo(localClientNum);
    int count = Dvar_GetInt("test_levels_choices");
    if (count <= 0)
        return;
    count = std::min(count, MAX_TEST_MAPS);
    uiInfo->testmapCount = count;

    char names[TEST_MAP_LIST_TEXT_SIZE];
    char bsps[TEST_MAP_LIST_TEXT_SIZE];
    I_strncpyz(names, Dvar_GetString("test_levels_names"), sizeof(names));
    I_strncpyz(bsps, Dvar_GetString("test_levels_bsps"), sizeof(bsps));
    for (int i = 0; i < count; ++i)
    {
        testMapInfo_t& map = uiInfo->testmapList[i];
        TestMaps_GetPiece(names, i, map.mapName, sizeof(map.mapName));
        TestMaps_GetPiece(bsps, i, map.mapBsp, sizeof(map.mapBsp));
        map.mapOnDisk = TestMaps_IsOnDisk(map.mapBsp);
    }

    Menu_SetFeederSelection(&uiInfo->uiDC, nullptr, TEST_MAP_FEEDER, 0, nullptr);
}
