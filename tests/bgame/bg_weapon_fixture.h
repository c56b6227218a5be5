// Weapons for the weapon suites: definitions written into a zone with the files the registry reads (the
// animation type list, the penetration table), loaded the way the database loads them, and a cleared
// registry around each test.
#pragma once

#include "bgame/bg_weapons_def.h"
#include "support/fastfile_support.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

struct pml_t;

// One move of the host weapon machine, as a trace line: state, weaponTime, weaponDelay, the view-model
// animation with a ' for the toggle bit, and " e<n>" for each event the move added.
std::string TraceWeaponMove(pmove_t* pm, pml_t* pml);

class WeaponTest : public DatabaseTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // A definition with every string empty, the given name and ammo and clip names equal to it.
    WeaponDef& Def(const char* name);
    void AddRawFile(const char* name, const char* text);
    // Writes and loads the zone of the definitions and files added so far, then clears the registry.
    void LoadWeapons();
    // Index of name, registering it (and what it links to) when new.
    unsigned int Register(const char* name);

  private:
    std::deque<WeaponDef> defs_;
    std::deque<std::string> names_;
    std::vector<std::pair<std::string, std::string>> raws_;
};
