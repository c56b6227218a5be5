// The one rule for names and texts from scripts, config strings, the console or the network that become
// part of a file path or a word of a command line.
#pragma once

enum comNameUse_t
{
    // A file, zone, map, movie, shock, vision-set, alias or script name, standing alone as a path part or
    // as one word of a command: letters, digits, '_', '-' and '.' only, not empty, never "..". A leading
    // '$' marks the engine's built-in names ("$default", the screenshot of a save that names none).
    COM_NAME_PLAIN,
    // The same, with '/' between a folder and a file part ("0/savegame.svg"), never first, last or twice
    // in a row.
    COM_NAME_IN_FOLDER,
    // A text carried between the double quotes of a command (chat): any byte but a control byte, DEL and
    // the double quote; it may be empty.
    COM_NAME_QUOTED,
};

// Whether the name may be used as the use says.
bool Com_IsSafeName(const char* name, comNameUse_t use);
