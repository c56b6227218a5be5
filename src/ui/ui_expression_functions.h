// What the menu expressions' "locstring" hands to the localization service: its arguments joined into one
// composite message, references after 0x14, plain segments after 0x15.
#pragma once

struct OperandList;

constexpr int UI_LOCALIZE_MESSAGE_SIZE = 1024;

// The message of the arguments in order; a part that does not fit raises the localization error and is
// left out. Returns the message's length.
int LocalizeString_BuildMessage(const OperandList* list, char (&message)[UI_LOCALIZE_MESSAGE_SIZE]);
