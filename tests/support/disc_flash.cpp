// Disc and flash folders for tests.
#include "support/disc_flash.h"

#include "core/hunk.h"
#include "core/pmem.h"
#include "host/dvd/dvd_control.h"
#include "host/nand/nand_control.h"
#include "support/static_pools.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

// A 32-bit xorshift generator: the seed is spread over the word first, and each byte is the top
// eight bits of the next state. The same seed gives the same bytes on every run, and a shorter
// result is the beginning of a longer one.
std::vector<uint8_t> PatternBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < count; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = uint8_t(x >> 24);
    }
    return bytes;
}

static void WriteBytes(const std::string& path, const void* data, size_t size)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    // A stream that failed to open stays failed through the write, so this one test covers both
    // cases.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// The static initialisers' pools (the asset entries among them) keep their place in both banks: an
// empty bank would hand their bytes out again to whatever the test allocates.
FileSystemMemory::FileSystemMemory()
{
    StaticPools_ResetPhysicalMemory();
    Hunk_ResetForTest();
}

// Resets the same two stores as the constructor, in the opposite order.
FileSystemMemory::~FileSystemMemory()
{
    Hunk_ResetForTest();
    StaticPools_ResetPhysicalMemory();
}

DiscFlashFolders::DiscFlashFolders()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string, which then
    // holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "brandvell-discflash-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    // Must be set before the calls below, as DiscPath and FlashPath build on it.
    root_ = pattern;
    fs::create_directories(DiscPath(""));
    fs::create_directories(FlashPath(""));
    MountDisc();
    MountFlash();
}

DiscFlashFolders::~DiscFlashFolders()
{
    DVDHostResetForTest();
    NANDHostResetForTest();
    DVDHostSetDiscFolder("");
    NANDHostSetFlashFolder("");
    // With an error code remove_all reports a file system failure instead of throwing out of the
    // destructor; the folder then stays behind.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::string DiscFlashFolders::DiscPath(const std::string& relative) const
{
    // Plain joining: "a/b.ff" becomes root/disc/a/b.ff, and an empty name gives the disc folder
    // itself with its trailing slash.
    return root_ + "/disc/" + relative;
}

std::string DiscFlashFolders::FlashPath(const std::string& relative) const
{
    return root_ + "/flash/" + relative;
}

void DiscFlashFolders::WriteDiscFile(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    WriteBytes(DiscPath(relative), bytes.data(), bytes.size());
}

void DiscFlashFolders::WriteDiscFile(const std::string& relative, const std::string& text)
{
    WriteBytes(DiscPath(relative), text.data(), text.size());
}

void DiscFlashFolders::MountDisc()
{
    DVDHostSetDiscFolder(DiscPath("").c_str());
}

void DiscFlashFolders::WriteFlashFile(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    WriteBytes(FlashPath(relative), bytes.data(), bytes.size());
}

bool DiscFlashFolders::FlashFileExists(const std::string& relative) const
{
    return fs::exists(FlashPath(relative));
}

std::vector<uint8_t> DiscFlashFolders::ReadFlashFile(const std::string& relative) const
{
    // A file that can't be opened reads as an empty vector, just as an empty file does;
    // FlashFileExists tells the two apart.
    std::ifstream in(FlashPath(relative), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void DiscFlashFolders::MountFlash()
{
    NANDHostSetFlashFolder(FlashPath("").c_str());
}
