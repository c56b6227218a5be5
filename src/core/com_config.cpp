// Configuration writing: a profile's config and its folder's "common.dat", with the current or the
// default values, and the commands that ask for them. Configs are written only on request.
#include "core/com_config.h"

#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/profiles.h"
#include "core/q_shared.h"

#include <cstring>

constexpr int COM_CONFIG_PATH_SIZE = 64;

// Opens, writes the header and the text, closes. False (reported) when the file cannot be opened or
// its text did not reach flash whole; the previous file is then kept.
static bool Com_WriteConfigFile(const char* path, void (*writeText)(fileHandle_t))
{
    fileHandle_t file = FS_FOpenFileWrite(path);
    if (!file)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Couldn't write %s.\n", path);
        return false;
    }
    // The text goes to the file's staging buffer, which raises nothing; the close is what may fail.
    FS_Printf(file, "%s", COM_CONFIG_HEADER);
    writeText(file);
    if (!FS_FCloseWrittenFile(file))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Couldn't write %s.\n", path);
        return false;
    }
    return true;
}

void Com_WriteConfigToFile(int localClientNum, const char* filename)
{
    if (!Com_WriteConfigFile(filename, Dvar_WriteWiiVariables))
        return;
    char common[COM_CONFIG_PATH_SIZE];
    Com_BuildPlayerProfilePath(common, sizeof(common), "common.dat");
    // The profile's common settings could not be read: the values in use must not replace them.
    if (Com_PlayerProfileSettingsUnread())
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Couldn't write %s.\n", common);
        return;
    }
    Com_WriteConfigFile(common, Dvar_WriteWiiCommonVariables);
}

void Com_WriteDefaultsToFile(const char* filename)
{
    char path[COM_CONFIG_PATH_SIZE];
    I_strncpyz(path, filename, sizeof(path));
    if (!Com_WriteConfigFile(path, Dvar_WriteWiiDefaults))
        return;
    char* slash = strrchr(path, '/');
    char* name = slash ? slash + 1 : path;
    I_strncpyz(name, "common.dat", int(sizeof(path) - (name - path)));
    Com_WriteConfigFile(path, Dvar_WriteWiiCommonDefaults);
}

// Configs are written only by the commands and the profile code.
void Com_WriteConfiguration(int localClientNum) {}

// Files of the save area that hold no config text: the profile list, the banner, the saved game and
// statistics, and the scratch copies the save code moves over its files. A config written over one of
// them would cost the player the save area.
static bool Com_IsSaveAreaFile(const char* path)
{
    static const char* const saveFiles[] = {"brvulv.dat", "banner.bin",  "savegame.svg", "mpstats.dat",
                                            "brvulv.tmp", "ctxsave.tmp", "store0.tmp",   "store1.tmp"};
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (const char* colon = strrchr(name, ':'))
        name = colon + 1;
    for (const char* saveFile : saveFiles)
        if (!I_stricmp(name, saveFile))
            return true;
    // Any other scratch copy of a file being written.
    const char* dot = strrchr(name, '.');
    return dot && (!I_stricmp(dot, ".tmp") || !I_stricmp(dot, ".tm_"));
}

// The shared body of "writeconfig" and "writedefaults": nothing while flash memory is given up.
static bool Com_ConfigCommandName(const char* usage, char* name, int size)
{
    if (Dvar_GetInt("wii_nandStatus") == -1)
        return false;
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
        return false;
    }
    I_strncpyz(name, Cmd_Argv(1), size);
    Com_DefaultExtension(name, size, ".cfg");
    char path[COM_CONFIG_PATH_SIZE];
    I_strncpyz(path, name, sizeof(path));
    FS_ReplaceSeparators(path);
    if (Com_IsSaveAreaFile(path))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Refusing to write %s: it belongs to the save area.\n", name);
        return false;
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Writing %s.\n", name);
    return true;
}

void Com_WriteConfig_f()
{
    char name[COM_CONFIG_PATH_SIZE];
    if (Com_ConfigCommandName("Usage: writeconfig <filename>\n", name, sizeof(name)))
        Com_WriteConfigToFile(0, name);
}

void Com_WriteDefaults_f()
{
    char name[COM_CONFIG_PATH_SIZE];
    if (Com_ConfigCommandName("Usage: writedefaults <filename>\n", name, sizeof(name)))
        Com_WriteDefaultsToFile(name);
}
