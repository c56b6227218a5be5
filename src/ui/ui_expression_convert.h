// The evaluator's number conversions that the typed operations share with it: every input gives a defined
// result, in the C locale, without the C library's undefined overflows.
#pragma once

#include "ui/ui_expression.h"

// Truncated toward zero; beyond the int range the nearest end of it, and NaN 0.
int Expression_FloatToInt(float value);
// atoi of the text, with a value beyond the int range held at its nearest end.
int Expression_TextToInt(const char* text);
// atof of the text as a float: beyond the float range (infinities too) the largest float of that sign,
// and a text naming NaN 0.
float Expression_TextToFloat(const char* text);

// Room for the decimal text of any int and its terminator.
constexpr int EXPRESSION_INT_TEXT_SIZE = 12;
// The int as "%i" prints it; returns the text's length.
int Expression_FormatInt(char (&text)[EXPRESSION_INT_TEXT_SIZE], int value);

// The typed operation of the operator for exactly these operand types (no conversion), or null.
OperationFunction Expression_FindOperation(operationEnum op, expDataType leftType, expDataType rightType);

#ifdef BRANDVELL_TEST_HOOKS
// Forgets when the result-string truncation warning last printed, as at start-up.
void Expression_ResetTruncationWarningForTest();
#endif
