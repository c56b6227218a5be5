// The client's side of command execution: forwarding unknown commands.
//
// Placeholder until the client loop is built: no client ever connects, so an unknown command is
// reported.
#include "core/byte_set.h"
#include "core/com_print.h"

#include <algorithm>
#include <string_view>

void CL_ForwardCommandToServer(int localClientNum, const char* string);

// Where a command's name ends: at a blank or the end of the text. Every unknown line's name passes this
// test byte by byte (a library search paid its range checks on the whole line).
static constexpr ByteSet cl_commandNameStops = ByteSet::Make({0, ' '});

void CL_ForwardCommandToServer(int localClientNum, const char* string)
{
    // The command's name is the text up to its first blank, at most 255 characters of it.
    constexpr size_t COMMAND_MAX = 255;
    const char* end = string;
    while (!cl_commandNameStops.Has(static_cast<unsigned char>(*end)))
        ++end;
    const std::string_view command(string, std::min(static_cast<size_t>(end - string), COMMAND_MAX));
    if (!command.empty() && command[0] == '-')
        return;
    char line[COMMAND_MAX + 32]; // always room for the name and the words around it
    Com_JoinText(line, sizeof(line), {"Unknown command \"", command, "\"\n"});
    Com_Printf(CON_CHANNEL_CLIENT, "%s", line);
}
