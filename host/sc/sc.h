// System configuration: the console's language and sound mode.
#pragma once

#include <cstdint>

enum
{
    SC_LANG_JAPANESE = 0,
    SC_LANG_ENGLISH = 1,
    SC_LANG_GERMAN = 2,
    SC_LANG_FRENCH = 3,
    SC_LANG_SPANISH = 4,
    SC_LANG_ITALIAN = 5,
    SC_LANG_DUTCH = 6,
};

enum
{
    SC_SOUND_MODE_MONO = 0,
    SC_SOUND_MODE_STEREO = 1,
    SC_SOUND_MODE_SURROUND = 2,
};

uint8_t SCGetLanguage();
uint8_t SCGetSoundMode();

// Host control: the language and sound mode the console reports.
void SCHostSetLanguage(uint8_t language);
void SCHostSetSoundMode(uint8_t mode);
