// A stream set to read group files with, for the stream tests, the group-file fuzz target and the
// benchmarks: derived from the base, its update is the smallest one that drives the base's protocol (the
// groups it is told to want, first fit, the two-update unload, one move step), with every set-up it is
// asked for recorded.
#pragma once

#include "render/r_geomstream.h"

#include <cstdint>
#include <string>
#include <vector>

// A set over named group files with recorded sizes; group index i is groups[i].
class GeomStreamFixtureSet : public GeomStreamSet
{
  public:
    struct Group
    {
        std::string name;
        uint32_t recordedSize;
    };
    // One call of SetupLoadedGroups: the group, its entries, and where its first display list lies.
    struct Setup
    {
        uint32_t groupIndex;
        uint32_t count;
        const uint8_t* displayList;
    };

    GeomStreamFixtureSet(GeomSetType setType, uint32_t bufSize, const char* ext);

    uint32_t GetStreamBufSize() override { return bufSize; }
    bool Update(const float* viewPos, unsigned int frame) override;
    GeomStreamLoadedGroup* getPoolArray() override { return pool; }
    const char* getFilename(GeomStreamData data) override { return groups[data.groupIndex].name.c_str(); }
    uint32_t getFileSize(GeomStreamData data) override { return groups[data.groupIndex].recordedSize; }
    const char* getMemoryAllocName() override;
    const char* getFileExt() override { return ext; }
    void SetupLoadedGroups(const GeomStreamParsedGroup& parsed, GeomStreamData data) override;
    GeomStreamSurfLimits getSurfLimits(GeomStreamData data) override;

    // The loaded group of this index, or null.
    GeomStreamLoadedGroup* Find(uint32_t groupIndex);

    uint32_t bufSize;
    const char* ext;
    std::vector<Group> groups;
    std::vector<uint32_t> wanted; // in the order they are asked for
    std::vector<Setup> setups;
    std::vector<uint32_t> unloads;    // groups whose users were pointed away, in order
    std::vector<float> viewPositions; // three per update
    uint32_t surfCount = 64;
    int boneCount = 1;
    // Every native record of a set-up is read through, so a sanitizer sees a record that lies outside.
    bool touchRecords = true;
    GeomStreamLoadedGroup pool[GEOMSTREAM_POOL_COUNT];
};

// Puts the shared move state back as the module's statics leave it.
void GeomStreamResetSharedState();
