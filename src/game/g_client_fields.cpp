// The player's script fields: the table of client members that level scripts read and write as fields of
// the player entity, their declaration to the script system, and the setters and getters of the fields
// that need more than a plain copy.
#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"

#include "core/q_math.h"
#include "core/q_shared.h"
#include "game_script/gscr_precache.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/server.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace
{
// Gives scripts access to a player's fields through the clientFields table.
// GScr_AddFieldsForClient registers each row with its index as field number, and
// Scr_SetClientField and Scr_GetClientField get that index back to find the row. A row's own
// setter or getter runs if it has one; otherwise the value is copied by type and offset. The
// setters read script parameter 0 and the getters push their result for the script.
constexpr scriptInstance_t G_SCRIPT = SCRIPTINSTANCE_SERVER;

// Names of the session states, by sessionState_t.
constexpr const char* SESSION_STATE_NAMES[] = {"playing", "dead", "spectator", "intermission"};
// This checks only the number of names. Their order must also match the enumeration, because the
// position of a name is used as the state's value.
static_assert(std::size(SESSION_STATE_NAMES) == SESS_STATE_INTERMISSION + 1);

// Status icon i (1-based) is configuration string CS_STATUS_ICONS + i - 1, head icon i likewise.
constexpr int STATUS_ICON_CONFIGSTRING_BASE = CS_STATUS_ICONS - 1;
// Taking one off the base lets index 1 land on the first string and leaves 0 free to mean no icon.
constexpr int HEAD_ICON_CONFIGSTRING_BASE = CS_HEAD_ICONS - 1;

struct client_fields_s;
using ClientFieldFunc = void (*)(gclient_s* client, const client_fields_s* field);

// One player field: the member of gclient_s it stands for and, where a plain copy by type is not enough,
// its own setter or getter (null: the generic copy).
struct client_fields_s
{
    const char* name;
    // Byte offset into gclient_s for the generic copy. Rows that have both a setter and a getter
    // can leave it 0, since these functions don't read it.
    int ofs;
    // Chooses how the generic copy converts the member to and from a script value.
    fieldtype_t type;
    unsigned int whichbits; // the bits of an F_BITFLAG member
    ClientFieldFunc setter;
    ClientFieldFunc getter;
};

// Serves as the setter of fields that scripts may only read: writing one raises a script error
// that names the field. Reading is not affected, as it goes through the getter or the generic
// copy.
void ClientScr_ReadOnly(gclient_s* client, const client_fields_s* field)
{
    Scr_ErrorF(G_SCRIPT, "player field %s is read-only", field->name);
}

// Pushes the bare name if there is no clan tag, and otherwise the tag in brackets before the name:
// tag AB and name Joe give [AB]Joe.
void ClientScr_GetName(gclient_s* client, const client_fields_s* field)
{
    // The one buffer of the player's name with its clan tag, cut to 37 characters.
    static char nameWithClan[38];
    const clientState_s& cs = client->sess.cs;
    if (!cs.clanAbbrev[0])
    {
        Scr_AddString(cs.name, G_SCRIPT);
        return;
    }
    // The buffer is static and overwritten by the next call, so the text has to be pushed at once.
    Com_sprintf(nameWithClan, sizeof(nameWithClan), "[%s]%s", cs.clanAbbrev, cs.name);
    Scr_AddString(nameWithClan, G_SCRIPT);
}

// Looks the given string up in SESSION_STATE_NAMES and stores its position as the state.
// "spectator" stands at position 2, so state 2 is stored. An unknown string raises a script error
// and leaves the state as it was.
void ClientScr_SetSessionState(gclient_s* client, const client_fields_s* field)
{
    const char* name = SL_ConvertToString(Scr_GetConstString(0, G_SCRIPT), G_SCRIPT);
    for (int state = 0; state < static_cast<int>(std::size(SESSION_STATE_NAMES)); ++state)
    {
        if (std::strcmp(name, SESSION_STATE_NAMES[state]))
            continue;
        client->sess.sessionState = static_cast<sessionState_t>(state);
        // The teleport bit: clients do not blend into the intermission view.
        if (state == SESS_STATE_INTERMISSION)
            client->ps.eFlags ^= 0x2;
        return;
    }
    Scr_ErrorF(G_SCRIPT,
               "'%s' is an illegal sessionstate string. Must be playing, dead, spectator, or intermission.",
               name);
}

// The reverse of the setter. A state outside the name table pushes nothing.
void ClientScr_GetSessionState(gclient_s* client, const client_fields_s* field)
{
    const int state = client->sess.sessionState;
    if (state >= 0 && state < static_cast<int>(std::size(SESSION_STATE_NAMES)))
        Scr_AddString(SESSION_STATE_NAMES[state], G_SCRIPT);
}

void ClientScr_SetScore(gclient_s* client, const client_fields_s* field)
{
    client->sess.score = Scr_GetInt(0, G_SCRIPT);
}

// Accepts a client number or -1. Any other value raises a script error and the stored number is
// kept.
void ClientScr_SetSpectatorClient(gclient_s* client, const client_fields_s* field)
{
    const int clientNum = Scr_GetInt(0, G_SCRIPT);
    if (clientNum < -1 || clientNum >= MAX_GAME_CLIENTS)
    {
        Scr_Error(G_SCRIPT, "spectatorclient can only be set to -1, or a valid client number", false);
        return;
    }
    client->sess.forceSpectatorClient = clientNum;
}

// Only the icon's index is stored; the getter finds the name again through the configuration
// strings.
void ClientScr_SetStatusIcon(gclient_s* client, const client_fields_s* field)
{
    client->sess.status_icon = GScr_GetStatusIconIndex(Scr_GetString(0, G_SCRIPT));
}

void ClientScr_GetStatusIcon(gclient_s* client, const client_fields_s* field)
{
    const int index = client->sess.status_icon;
    // Index 0 means no icon and must not be looked up, as it would read the string just before the
    // first status icon.
    if (!index)
    {
        Scr_AddString("", G_SCRIPT);
        return;
    }
    char name[1024];
    // Index 3 reads CS_STATUS_ICONS + 2, the third status icon.
    SV_GetConfigstring(STATUS_ICON_CONFIGSTRING_BASE + index, name, sizeof(name));
    Scr_AddString(name, G_SCRIPT);
}

// The pointer difference is the client's number, which is also the number of the player's entity.
// client must therefore point into g_clients.
gentity_s* ClientScr_PlayerEntity(const gclient_s* client)
{
    return &g_entities[client - g_clients];
}

// The head icon is kept in the entity state and not in the client, so the player's entity has to
// be found first. The index is stored as one byte.
void ClientScr_SetHeadIcon(gclient_s* client, const client_fields_s* field)
{
    ClientScr_PlayerEntity(client)->s.iHeadIcon =
        static_cast<uint8_t>(GScr_GetHeadIconIndex(Scr_GetString(0, G_SCRIPT)));
}

void ClientScr_GetHeadIcon(gclient_s* client, const client_fields_s* field)
{
    const int index = ClientScr_PlayerEntity(client)->s.iHeadIcon;
    if (!index)
    {
        Scr_AddString("", G_SCRIPT);
        return;
    }
    // An index above the last head icon would read a string that belongs to something else, so
    // nothing is pushed for it.
    if (index > MAX_CS_HEAD_ICONS)
        return;
    char name[1024];
    SV_GetConfigstring(HEAD_ICON_CONFIGSTRING_BASE + index, name, sizeof(name));
    Scr_AddString(name, G_SCRIPT);
}

// Scripts give seconds while the session keeps milliseconds: 2.5 is stored as 2500.
void ClientScr_SetArchiveTime(gclient_s* client, const client_fields_s* field)
{
    client->sess.archiveTime = Q_ClampedInt(Scr_GetFloat(0, G_SCRIPT) * 1000.0f);
}

// Turns the milliseconds back into seconds, so 2500 reads as 2.5.
void ClientScr_GetArchiveTime(gclient_s* client, const client_fields_s* field)
{
    Scr_AddFloat(static_cast<float>(client->sess.archiveTime) * 0.001f, G_SCRIPT);
}

void ClientScr_SetPSOffsetTime(gclient_s* client, const client_fields_s* field)
{
    client->sess.psOffsetTime = Scr_GetInt(0, G_SCRIPT);
}

void ClientScr_GetPSOffsetTime(gclient_s* client, const client_fields_s* field)
{
    Scr_AddInt(client->sess.psOffsetTime, G_SCRIPT);
}

// ORDER: a row's index is its field number below ENTFIELD_CLIENT.
const client_fields_s clientFields[] = {
    {"playername", 0, F_LSTRING, 0, ClientScr_ReadOnly, ClientScr_GetName},
    {"downs", offsetof(gclient_s, sess.downs), F_INT, 0, nullptr, nullptr},
    {"revives", offsetof(gclient_s, sess.revives), F_INT, 0, nullptr, nullptr},
    {"headshots", offsetof(gclient_s, sess.headshots), F_INT, 0, nullptr, nullptr},
    {"nolean", offsetof(gclient_s, ps.pm_flags), F_BITFLAG, 0x1000000, nullptr, nullptr},
    {"nopronerotation", offsetof(gclient_s, ps.pm_flags), F_BITFLAG, 0x8000000, nullptr, nullptr},
    {"usingturret", offsetof(gclient_s, ps.eFlags), F_BITFLAG, 0x300, ClientScr_ReadOnly, nullptr},
    {"usingvehicle", offsetof(gclient_s, ps.eFlags), F_BITFLAG, 0x4000, ClientScr_ReadOnly, nullptr},
    {"kills", offsetof(gclient_s, sess.kills), F_INT, 0, nullptr, nullptr},
    {"assists", offsetof(gclient_s, sess.assists), F_INT, 0, nullptr, nullptr},
    {"score", offsetof(gclient_s, sess.score), F_INT, 0, ClientScr_SetScore, nullptr},
    {"sessionstate", 0, F_STRING, 0, ClientScr_SetSessionState, ClientScr_GetSessionState},
    {"statusicon", 0, F_STRING, 0, ClientScr_SetStatusIcon, ClientScr_GetStatusIcon},
    {"spectatorclient", offsetof(gclient_s, sess.forceSpectatorClient), F_INT, 0,
     ClientScr_SetSpectatorClient, nullptr},
    {"archivetime", offsetof(gclient_s, sess.archiveTime), F_FLOAT, 0, ClientScr_SetArchiveTime,
     ClientScr_GetArchiveTime},
    {"psoffsettime", offsetof(gclient_s, sess.psOffsetTime), F_INT, 0, ClientScr_SetPSOffsetTime,
     ClientScr_GetPSOffsetTime},
    {"pers", offsetof(gclient_s, sess.scriptPersId), F_OBJECT, 0, ClientScr_ReadOnly, nullptr},
    {"headicon", 0, F_STRING, 0, ClientScr_SetHeadIcon, ClientScr_GetHeadIcon},
    {nullptr, 0, F_INT, 0, nullptr, nullptr},
};
// The last row with the null name only ends the table and is not a field.
constexpr int CLIENT_FIELD_COUNT = static_cast<int>(std::size(clientFields)) - 1;
// A row added to or taken from the table has to be matched here.
static_assert(CLIENT_FIELD_COUNT == 18);

// Valid offsets run from 0 to 17; 18 would be the closing row, which has no name.
const client_fields_s& ClientScr_Field(int offset)
{
    // Field numbers come from GScr_AddFieldsForClient, never from a script.
    assert(offset >= 0 && offset < CLIENT_FIELD_COUNT);
    return clientFields[offset];
}
} // namespace

// Registers the rows up to the null name. "kills" is row 8 and gets the number ENTFIELD_CLIENT |
// 8. This equals a sum only while the row index stays clear of the bits of ENTFIELD_CLIENT.
void GScr_AddFieldsForClient()
{
    for (int i = 0; clientFields[i].name; ++i)
        Scr_AddClassField(CLASS_NUM_ENTITY, clientFields[i].name,
                          static_cast<unsigned int>(ENTFIELD_CLIENT | i), G_SCRIPT);
}

// offset is the row's index in clientFields, not a byte offset. inst reaches only the generic
// copy; the rows' own setters work on the server's script instance.
void Scr_SetClientField(gclient_s* client, int offset, scriptInstance_t inst)
{
    const client_fields_s& field = ClientScr_Field(offset);
    if (field.setter)
        field.setter(client, &field);
    else
        Scr_SetGenericField(reinterpret_cast<unsigned char*>(client), field.type, field.ofs, inst,
                            field.whichbits);
}

void Scr_GetClientField(gclient_s* client, int offset, scriptInstance_t inst)
{
    const client_fields_s& field = ClientScr_Field(offset);
    // A row can have a setter and no getter: "score" and "usingturret" are read by the generic
    // copy even though writing them takes a function.
    if (field.getter)
        field.getter(client, &field);
    else
        Scr_GetGenericField(reinterpret_cast<unsigned char*>(client), field.type, field.ofs, inst,
                            field.whichbits);
}
