// The map's entity text, read from the disc on first use.
#include "tests/collision/cm_fixture.h"

#include "core/hunk.h"
#include "core/kx_base.h"
#include "core/kx_glue.h"
#include "core/pmem.h"
#include "host/dvd/dvd_control.h"
#include "platform/kes/kes.h"
#include "platform/kes/kes_internal.h"
#include "platform/kes/qx.h"
#include "support/disc_flash.h"

#include <cstring>

namespace
{
// Reads a map's entity text from a mounted disc through the collision model. Setup writes the
// files before mounting the disc, and creates the file-system memory before the hunk, the
// callbacks and Kes start on top of it. Teardown shuts Kes down before that memory is released,
// and resets the shared state for the next test.
class CollisionEntityStringTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        kesResetForTest();
        qxResetTimeForTest();
        // The text with its terminating 0, as the map's entity files hold it.
        auto text = [](const char* s) { return std::string(s, strlen(s) + 1); };
        folders.WriteDiscFile("abc/abc.mapEnts", text("{ \"classname\" \"worldspawn\" }\n"));
        folders.WriteDiscFile("a_map_name_longer_than_thirty_o/a_map_name_longer_than_thirty_o.mapEnts",
                              text("{ }\n"));
        folders.MountDisc();
        OSHostSetVirtualClock(true);
        memory = std::make_unique<FileSystemMemory>();
        Com_InitHunkMemory(); // the fresh memory has no hunk yet
        Sys_SetupKXCallbacks(0, 307200);
        Kes_Startup(nullptr);
    }
    void TearDown() override
    {
        Kes_Shutdown();
        OSHostSetVirtualClock(false);
        memory.reset();
        DVDHostResetForTest();
        kesResetForTest();
        kxResetForTest();
        CollisionTest::TearDown();
    }
    DiscFlashFolders folders;
    std::unique_ptr<FileSystemMemory> memory;
};

TEST_F(CollisionEntityStringTest, ReadOnceUntilForgottenUnderTheFileNamesFirst31Characters)
{
    CMB_Description d = OneBox(0, 0, 0, 8, 8, 8);
    d.name = "maps/abc.d3dbsp";
    Load(d);
    char* text = CM_EntityString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "{ \"classname\" \"worldspawn\" }\n");
    EXPECT_EQ(CM_EntityString(), text); // read once
    // Clears the stored pointer, so the next call goes back to the disc. The text is compared
    // then, not the address, which may come out the same.
    CM_FreeEntityString();
    EXPECT_EQ(cm.mapEnts->entityString, nullptr);
    EXPECT_STREQ(CM_EntityString(), "{ \"classname\" \"worldspawn\" }\n"); // read again

    CM_Shutdown();
    // The base name has 39 characters, but the disc holds the file under its first 31, ending in
    // "thirty_o", so getting the text back shows that the name was cut.
    d.name = "maps/a_map_name_longer_than_thirty_one_chars.d3dbsp";
    Load(d);
    EXPECT_STREQ(CM_EntityString(), "{ }\n");
}
} // namespace
