// The objectives panel's shared pieces: the fade of the objectives and the word wrap of their texts.
#pragma once

struct cg_s;
struct Font_s;

// 1 in split screen, 0 with the HUD hidden, 1 while the objectives are shown for good, else the fade of
// the last notify (300 ms).
float CG_FadeObjectives(const cg_s* cgameGlob);
// Cuts the longest head of inputText that fits maxChars letters and, with a font, maxPixelWidth virtual
// pixels, preferring a break after white space (after any letter in the Asian languages). *charCount gets
// the head's letter count; returns where the next line starts, or null when the rest of the text fits.
// A line always takes at least one letter, so that a caller's loop ends.
const char* CG_WordWrap(const char* inputText, Font_s* font, float scale, int maxChars, int maxPixelWidth,
                        int* charCount);
