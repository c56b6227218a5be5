// The evaluator's number conversions that the typed operations share with it: every input gives a defined
// result, in the C locale, without the C library's undefined overflows.
#pragma once

// Truncated toward zero; beyond the int range the nearest end of it, and NaN 0.
int Expression_FloatToInt(float value);
// atoi of the text, with a value beyond the int range held at its nearest end.
int Expression_TextToInt(const char* text);
// atof of the text as a float: beyond the float range (infinities too) the largest float of that sign,
// and a text naming NaN 0.
float Expression_TextToFloat(const char* text);

#ifdef BRANDVELL_TEST_HOOKS
// Forgets when the result-string truncation warning last printed, as at start-up.
void Expression_ResetTruncationWarningForTest();
#endif
