// Disc and flash folders for tests: a temporary folder holding a disc/ and a flash/ folder, files
// written into them, and the stand-ins pointed at them and reset afterwards; and the memory the file
// system reads them into.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bytes that differ from one offset to the next and from one seed to another.
std::vector<uint8_t> PatternBytes(size_t count, uint32_t seed);

// Physical memory as the static initialisers left it and a fresh page allocator, from which the file
// system takes its buffers; what the test took from both is forgotten again afterwards.
class FileSystemMemory
{
  public:
    FileSystemMemory();
    ~FileSystemMemory();
    FileSystemMemory(const FileSystemMemory&) = delete;
    FileSystemMemory& operator=(const FileSystemMemory&) = delete;
};

class DiscFlashFolders
{
  public:
    DiscFlashFolders();
    ~DiscFlashFolders();
    DiscFlashFolders(const DiscFlashFolders&) = delete;
    DiscFlashFolders& operator=(const DiscFlashFolders&) = delete;

    const std::string& Root() const { return root_; }
    std::string DiscPath(const std::string& relative) const;
    std::string FlashPath(const std::string& relative) const;

    // Writes a disc file (creating its folders); the disc is laid out again by MountDisc.
    void WriteDiscFile(const std::string& relative, const std::vector<uint8_t>& bytes);
    void WriteDiscFile(const std::string& relative, const std::string& text);
    // Points the disc stand-in at the disc folder and lays it out.
    void MountDisc();

    void WriteFlashFile(const std::string& relative, const std::vector<uint8_t>& bytes);
    bool FlashFileExists(const std::string& relative) const;
    std::vector<uint8_t> ReadFlashFile(const std::string& relative) const;
    // Points the flash stand-in at the flash folder.
    void MountFlash();

  private:
    std::string root_;
};
