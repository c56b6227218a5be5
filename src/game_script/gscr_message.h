// Script prints and the message texts that scripts send to players: a run of builtin parameters
// (localized references, plain text, numbers, players) becomes one text in the form the client's text
// renderer reads.
#pragma once

// Builds the message of parameters first to last (inclusive) into string (stringLimit bytes with the
// terminator); errorContext names the text's purpose in errors ("Game Message", "Hint String" ...).
void Scr_ConstructMessageString(int firstParmIndex, int lastParmIndex, const char* errorContext, char* string,
                                unsigned int stringLimit);
// The message of all the builtin's parameters sent as pszCmd "message" to the client, or to every client
// for -1, as a command that may be dropped.
void Scr_MakeGameMessage(int iClientNum, const char* pszCmd);
void Scr_ValidateLocalizedStringRef(int parmIndex, const char* token, int tokenLen);
// 1 when the plain token holds no letter.
int Scr_ValidateNonLocalizedStringRef(int parmIndex, const char* token, int tokenLen,
                                      const char* errorContext);
// The length after "UNLOCALIZED: " is written at the end of the string (unchanged while localization
// warnings are off).
int Scr_NonLocalizedStringErrorPrefix(int parmIndex, unsigned int tokenLen, const char* errorContext,
                                      unsigned int stringLen, unsigned int stringLimit, char* string);
int Scr_IsValidMessageChar(char c);
void Scr_LocalizationError(int iParm, const char* error);

void GScr_CreatePrintChannel();
void GScr_SetPrintChannel();
void GScr_Print();
void GScr_PrintLn();
void GScr_Print3D();
void GScr_Line();
void GScr_CoopInfo();
void GScr_IPrintLn();
void GScr_IPrintLnBold();
