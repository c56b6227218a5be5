// Field-name lists: records and canonical indexes, lookups without regard to case, and the errors of a
// malformed or missing list.
#include "support/fastfile_support.h"

#include "core/com_parse.h"
#include "core/threads.h"
#include "database/database.h"
#include "script/scr_fields.h"
#include "script/scr_variable.h"

#include <cstring>
#include <string>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;

class FieldListTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        SL_Init(SV);
        SL_Init(CL);
    }
    void LoadRawFile(const char* name, const char* text)
    {
        RawFile raw = {name, (int)strlen(text), text};
        FFZone z;
        z.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
        FF_LoadZoneBytes(FF_WriteZone(z), "fields", 1);
        DB_TakeWriteLock();
        DB_LinkQueuedEntries();
        DB_ReleaseWriteLock();
    }
};

TEST_F(FieldListTest, ListedFieldsHaveTheirTypesAndCanonicalIndexes)
{
    LoadRawFile("maps/keys.txt", "float Speed\nint  health string \"target name\"\n vector origin");
    Scr_AddFields("maps", "txt", SV);
    const struct
    {
        const char* name;
        int type;
    } cases[] = {
        {"speed", VAR_FLOAT}, {"HEALTH", VAR_INT}, {"Target Name", VAR_STRING}, {"origin", VAR_VECTOR}};
    for (const auto& c : cases)
    {
        int type = -7;
        const unsigned int index = Scr_FindField(c.name, &type, SV);
        EXPECT_NE(index, 0u) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        std::string lower = c.name;
        for (char& ch : lower)
            ch = (char)tolower((unsigned char)ch);
        EXPECT_EQ(SL_GetCanonicalString(SV, lower.c_str()), index) << c.name;
    }
    int type = -7;
    EXPECT_EQ(Scr_FindField("angles", &type, SV), 0u);
    EXPECT_EQ(type, -7);
    // Indexes are handed out densely, one per new name, and a known name keeps its own.
    EXPECT_EQ(gScrVarPub[SV].canonicalStrCount, 4);
    EXPECT_EQ(SL_GetCanonicalString(SV, "angles"), 5u);
    EXPECT_EQ(SL_GetCanonicalString(SV, "speed"), Scr_FindField("speed", &type, SV));

    // The client reads its own file; a new list replaces the old one.
    LoadRawFile("maps/clientkeys.txt", "int health");
    Scr_AddFields("maps", "txt", CL);
    EXPECT_NE(Scr_FindField("health", &type, CL), 0u);
    EXPECT_EQ(Scr_FindField("speed", &type, CL), 0u);
}

// A reset forgets every index, few or many, and hands them out from 1 again.
TEST_F(FieldListTest, AResetForgetsEveryCanonicalIndex)
{
    for (int names : {3, 5000})
    {
        for (int i = 0; i < names; ++i)
        {
            const std::string name = "name" + std::to_string(i);
            EXPECT_EQ(SL_GetCanonicalString(SV, name.c_str()), unsigned(i + 1)) << name;
        }
        SL_ResetCanonicalStrings(SV);
        EXPECT_EQ(gScrVarPub[SV].canonicalStrCount, 0);
        // The last name asked first now gets index 1: no name kept an index from before.
        for (int i = names; i-- > 0;)
        {
            const std::string name = "name" + std::to_string(i);
            EXPECT_EQ(SL_GetCanonicalString(SV, name.c_str()), unsigned(names - i)) << name;
        }
        SL_ResetCanonicalStrings(SV);
    }
}

TEST_F(FieldListTest, MalformedOrMissingListsAreRefused)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"int health bool alive", "\x15unknown type 'bool' in 'list'"},
        {"int health float", "\x15missing field name in 'list'"},
        {"int \"\" float speed", "\x15missing field name in 'list'"},
        {"int health vector Health", "\x15"
                                     "duplicate key 'health' in 'list'"},
        {"\"\" x", "\x15unknown type '' in 'list'"},
    };
    for (const auto& c : cases)
    {
        Scr_BeginFields(SV);
        EXPECT_COM_ERROR(ERR_DROP, c.message, Scr_AddFieldsFromText(SV, "list", c.text));
        // The fields read before the fault stay listed, and the parse session was closed.
        int type;
        EXPECT_EQ(Scr_FindField("alive", &type, SV), 0u) << c.text;
        if (strncmp(c.text, "int health", 10) == 0)
        {
            EXPECT_NE(Scr_FindField("health", &type, SV), 0u) << c.text;
        }
        EXPECT_EQ(Com_GetParseSessionDepth(), 0) << c.text;
    }
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "cannot find 'nowhere/keys.gsc'",
                     Scr_AddFields("nowhere", "gsc", SV));
    int type;
    EXPECT_EQ(Scr_FindField("health", &type, SV), 0u);
}
} // namespace
