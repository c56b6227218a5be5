// System configuration, as set on the host.
#include "host/sc/sc.h"

namespace
{
uint8_t g_language = SC_LANG_ENGLISH;
uint8_t g_soundMode = SC_SOUND_MODE_STEREO;
} // namespace

uint8_t SCGetLanguage()
{
    return g_language;
}
uint8_t SCGetSoundMode()
{
    return g_soundMode;
}
void SCHostSetLanguage(uint8_t language)
{
    g_language = language;
}
void SCHostSetSoundMode(uint8_t mode)
{
    g_soundMode = mode;
}
