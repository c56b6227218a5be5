// The pool of use-hint texts the clients read from their configuration strings.
#pragma once

// Finds or adds the text; 1 with its slot in piIndex, or 0 with -1 when all 32 slots hold other texts.
int G_GetHintStringIndex(int* piIndex, const char* pszString);
