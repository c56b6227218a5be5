// Writes a flash folder that holds one player profile, chosen, as the start menus leave the flash memory
// after the player has made his profile: a scripted run started on it plays with that profile, and its
// saves go to the profile's folders.
// usage: flash_profile FLASH_DIR SLOT NAME
#include "core/cmd.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/hunk.h"
#include "core/pmem.h"
#include "core/profiles.h"
#include "core/threads.h"
#include "database/database.h"
#include "host/nand/nand_control.h"
#include "host/os/os.h"
#include "platform/nand_save.h"
#include "platform/sys_main.h"
#include "script/scr_stringlist.h"
#include "tools/nand_banner_art.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 4 || !Com_IsValidPlayerProfileDir(argv[2]) || !argv[3][0])
    {
        std::fprintf(stderr, "usage: flash_profile FLASH_DIR SLOT(0-4) NAME\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    if (!NANDHostSetFlashFolder(argv[1]))
    {
        std::fprintf(stderr, "flash_profile: cannot use '%s' as the flash memory\n", argv[1]);
        return 2;
    }
    SL_Init(SCRIPTINSTANCE_SERVER);
    Cbuf_Init();
    Cmd_Init();
    Dvar_Init();
    Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
    FS_ResetFiles();
    Memcard_InitializeSystem();
    Com_InitPlayerProfiles(0);
    // The save's banner looks its pictures up as materials. No zone is loaded here: the pictures the sample
    // disc carries are given as materials of their names, so that the banner is the one the game builds
    // and finds again on the flash at its start; any other name falls back to a default material of no
    // textures.
    static Material defaultMaterial = {};
    defaultMaterial.info.name = "$default";
    defaultMaterial.info.textureAtlasRowCount = defaultMaterial.info.textureAtlasColumnCount = 1;
    DB_Init();
    DB_AddXAsset(ASSET_TYPE_MATERIAL, XAssetHeader{.material = &defaultMaterial});
    NandBanner_AddPictureMaterials();
    // The save area first, as the start-up's creation makes it (its files are written asynchronously).
    WiiCreateSave();
    for (int waited = 0; Dvar_GetBool("wii_nandProcessing"); ++waited)
    {
        if (waited == 10000)
        {
            std::fprintf(stderr, "flash_profile: the save area was not created\n");
            return 1;
        }
        OSSleepTicks(OSMillisecondsToTicks(1));
    }
    if (Dvar_GetInt("wii_nandStatus") != NAND_STATUS_OK)
    {
        std::fprintf(stderr, "flash_profile: the save area could not be created (status %d)\n",
                     Dvar_GetInt("wii_nandStatus"));
        return 1;
    }
    if (!Com_NewPlayerProfile(argv[2], argv[3]))
        return 1;
    // The list names the new profile as the one in use.
    gActiveProfiles.current = argv[2][0] - '0';
    if (!Com_RenamePlayerProfile(argv[2], argv[3]))
        return 1;
    return 0;
}
