// Key numbers that are also characters of text.
#include "client/client.h"

// The gamepad buttons' key numbers stand for their button's glyph wherever they appear in text: the
// first pad's face, shoulder, start/back, stick, trigger and pad keys, and the second player's buttons.
int Key_IsValidGamePadChar(char key)
{
    int c = static_cast<unsigned char>(key);
    return (c >= 1 && c <= 6) || (c >= 14 && c <= 23) || (c >= 28 && c <= 31) || (c >= 33 && c <= 42);
}
