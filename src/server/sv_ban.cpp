// The ban list "ban.txt", one banned player a line (the guid, then the cleaned name), and the
// temporary bans kept in svs.
#include "server/sv_local.h"

#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/files.h"
#include "core/q_shared.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Bans a client by appending its guid and cleaned name to the list file, and lifts a ban by
// rewriting that file without the lines that carry the given name. The list is not cached: a guid
// check opens and parses the file anew, so a change to it counts from the next check. Temporary
// bans do not touch the file; they sit in svs.tempBans, where a guid of 0 marks an empty slot.
constexpr const char* BAN_FILE = "ban.txt";
constexpr int MAX_BAN_NAME_CHARS = 64;

bool SV_IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The file's text, freed with the scope.
struct BanFileText
{
    char* text = nullptr;
    int length = -1;

    BanFileText()
    {
        void* buffer;
        length = FS_ReadFile(BAN_FILE, &buffer);
        text = static_cast<char*>(buffer);
    }
    ~BanFileText()
    {
        if (text)
            FS_FreeFile(text);
    }
    BanFileText(const BanFileText&) = delete;
    BanFileText& operator=(const BanFileText&) = delete;

    bool Read() const { return length >= 0 && text; }
};

// Whether the line names the player: the text after its first token and the blanks behind it starts
// with the name, in any case, and the line ends right after it.
bool SV_BanLineNames(const char* line, const char* cleanName)
{
    const char* p = line;
    while (*p && !SV_IsBlank(*p) && *p != '\r' && *p != '\n')
        ++p;
    while (SV_IsBlank(*p))
        ++p;
    size_t len = strlen(cleanName);
    // Requiring the line end keeps a short name from matching a longer one: for the name "Ann" and
    // the line "12 Annie", p[3] is 'i' and the line stays. p[len] is read only after the whole
    // name has matched, so it lies inside the text.
    return !I_strnicmp(p, cleanName, static_cast<int>(len)) && (p[len] == '\r' || p[len] == '\n');
}
} // namespace

bool SV_IsBannedGuid(int guid)
{
    if (!guid)
        return false;
    BanFileText file;
    if (!file.Read())
        return false;
    ParseSessionScope session(BAN_FILE);
    // The parser leaves the position null at the end of the text.
    const char* p = file.text;
    while (p)
    {
        if (atoi(Com_Parse(&p)) == guid)
            return true;
        Com_SkipRestOfLine(&p);
    }
    return false;
}

void SV_BanClient(client_t* cl)
{
    if (cl->header.netchan.remoteAddress.type == NA_LOOPBACK)
    {
        SV_SendServerCommand(nullptr, SV_CMD_CAN_IGNORE, "%c \"EXE_CANNOTKICKHOSTPLAYER\"", 'e');
        return;
    }
    if (!cl->guid)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Can't ban user, GUID is 0\n");
        return;
    }
    // Keeps the file at one line a guid, however often the same player is banned.
    if (SV_IsBannedGuid(cl->guid))
    {
        Com_Printf(CON_CHANNEL_SERVER, "This GUID (%i) is already banned\n", cl->guid);
        return;
    }
    fileHandle_t f;
    if (FS_FOpenFileByMode(BAN_FILE, &f, FS_APPEND) < 0)
        return;
    char cleanName[MAX_BAN_NAME_CHARS];
    I_strncpyz(cleanName, cl->name, sizeof(cleanName));
    I_CleanStr(cleanName);
    FS_Printf(f, "%i %s\r\n", cl->guid, cleanName);
    FS_FCloseFile(f);
    SV_DropClient(cl, "EXE_PLAYERKICKED", true);
    cl->lastPacketTime = svs.time;
}

void SV_UnbanClient(const char* name)
{
    char cleanName[MAX_BAN_NAME_CHARS];
    I_strncpyz(cleanName, name, sizeof(cleanName));
    I_CleanStr(cleanName);
    BanFileText file;
    if (!file.Read())
        return;

    std::string kept;
    kept.reserve(static_cast<size_t>(file.length));
    int count = 0;
    const char* end = file.text + strlen(file.text);
    for (const char* line = file.text; line < end;)
    {
        const char* next = line;
        while (next < end && *next != '\n')
            ++next;
        // The newline belongs to the line before it, so a kept line is copied with its own ending
        // and a dropped one leaves no blank line.
        if (next < end)
            ++next;
        if (SV_BanLineNames(line, cleanName))
            ++count;
        else
            kept.append(line, next);
        line = next;
    }
    FS_WriteFile(BAN_FILE, kept.data(), static_cast<int>(kept.size()));
    if (count)
        Com_Printf(CON_CHANNEL_SERVER, "unbanned %i user(s) named %s\n", count, cleanName);
    else
        Com_Printf(CON_CHANNEL_SERVER, "no banned user has name %s\n", cleanName);
}

// Gives the first empty slot, or when none is empty the one with the smallest banTime. A new
// temporary ban therefore pushes out the oldest one once MAX_TEMPBANS are held.
unsigned int SV_FindFreeTempBanSlot()
{
    unsigned int oldest = 0;
    for (unsigned int i = 0; i < MAX_TEMPBANS; ++i)
    {
        if (!svs.tempBans[i].guid)
            return i;
        if (svs.tempBans[i].banTime < svs.tempBans[oldest].banTime)
            oldest = i;
    }
    return oldest;
}

void SV_BanGuidBriefly(int guid)
{
    tempBanSlot_t& slot = svs.tempBans[SV_FindFreeTempBanSlot()];
    slot.guid = guid;
    slot.banTime = svs.time;
}
