// Translated texts with a visible fallback, arguments filled into localized templates through their
// numbered markers ("&&1" to "&&9"), and the blink of the stick-button glyphs that hint texts embed.
#pragma once

constexpr int MAX_CONVERSION_ARGS = 9;

struct ConversionArguments
{
    int argCount;
    const char* args[MAX_CONVERSION_ARGS]; // marker digit d takes args[d - 1]; null reads as empty
};

// The translation of a reference, or (for a missing entry or a text marked with 0x15) the source itself,
// flagged UNLOCALIZED while "loc_warnings" is on, in a buffer the next untranslated call overwrites.
const char* UI_SafeTranslateString(const char* reference);
// The source with every marker that names a supplied argument replaced by it, cut to size - 1; a marker
// naming none (digit 0, or above argCount) stays as it is.
void UI_ReplaceConversions(const char* sourceString, const ConversionArguments* arguments, char* outputString,
                           int outputStringSize);
// One argument, the result in a temporary buffer of the kind va hands out.
const char* UI_ReplaceConversionString(const char* sourceString, const char* replaceString);
// Swaps the stick glyphs (16, 17) for their alternate images (188, 189) during the last 199 ms of every
// second, in place, within size bytes.
void UI_FilterStringForButtonAnimation(char* text, unsigned int size);
