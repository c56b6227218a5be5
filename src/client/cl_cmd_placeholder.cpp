// The client's side of command execution: forwarding unknown commands.
//
// Placeholder until the client loop is built: no client ever connects, so an unknown command is
// reported.
#include "core/byte_set.h"
#include "core/com_print.h"

#include <cstdint>
#include <cstring>

void CL_ForwardCommandToServer(int localClientNum, const char* string);

// Where a command's name ends: at a blank or the end of the text. Every unknown line's name passes this
// test byte by byte, and is copied into the report as it goes (a library search paid its range checks on
// the whole line, and the report's joining a copy of its own).
static constexpr ByteSet cl_commandNameStops = ByteSet::Make({0, ' '});

void CL_ForwardCommandToServer(int localClientNum, const char* string)
{
    // The command's name is the text up to its first blank, at most 255 characters of it; one that
    // starts with '-' (a key's release) is not reported.
    constexpr size_t COMMAND_MAX = 255;
    if (string[0] == '-')
        return;
    constexpr char before[] = "Unknown command \"";
    constexpr char after[] = "\"\n";
    char line[sizeof(before) - 1 + COMMAND_MAX + sizeof(after)];
    memcpy(line, before, sizeof(before) - 1);
    char* out = line + sizeof(before) - 1;
    // The name's byte is written before it is known to be the name's, and kept only when it is: the
    // loop's one test is its back edge.
    const char* const limit = string + COMMAND_MAX;
    uint64_t stop;
    do
    {
        const unsigned char c = static_cast<unsigned char>(*string);
        *out = static_cast<char>(c);
        stop = cl_commandNameStops.Bit(c) | uint64_t{string == limit};
        string += stop ^ 1;
        out += stop ^ 1;
    } while (!stop);
    memcpy(out, after, sizeof(after));
    Com_PrintText(CON_CHANNEL_CLIENT, line);
}
