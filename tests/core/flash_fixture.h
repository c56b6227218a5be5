// A fresh registry and command system over an empty flash folder, with the file system's memory, the
// flash status dvars and the player profiles set up as start-up leaves them.
#pragma once

#include "core/dvar_fixture.h"
#include "core/files.h"
#include "core/profiles.h"
#include "host/nand/nand_control.h"
#include "platform/nand_save.h"
#include "support/disc_flash.h"

#include <filesystem>
#include <string>
#include <vector>

class FlashTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        FS_ResetFiles();
        Memcard_InitializeSystem();
        Com_InitPlayerProfiles(0);
        MarkConsole();
    }
    void TearDown() override
    {
        NANDHostResetForTest();
        FS_ResetFiles();
        DvarTest::TearDown();
    }

    std::vector<uint8_t> Flash(const std::string& path) const { return folders_.ReadFlashFile(path); }
    bool FlashHas(const std::string& path) const { return folders_.FlashFileExists(path); }
    void SetFlash(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        folders_.WriteFlashFile(path, bytes);
    }

    // The data of a checked flash file, or "BAD" when it fails the check.
    std::string CheckedText(const std::string& path) const
    {
        std::vector<uint8_t> image = Flash(path);
        int length = FS_CheckedFileDataLength(image.data(), int(image.size()));
        if (length < 0)
            return "BAD";
        std::string text(image.begin() + 12, image.begin() + 12 + length);
        while (!text.empty() && text.back() == 0)
            text.pop_back();
        return text;
    }

    FileSystemMemory memory_;
    DiscFlashFolders folders_;
};
