// The client's side of command execution: forwarding unknown commands.
//
// Placeholder until the client loop is built: no client ever connects, so an unknown command is
// reported.
#include "core/com_print.h"

#include <algorithm>
#include <cstring>
#include <string_view>

void CL_ForwardCommandToServer(int localClientNum, const char* string);

void CL_ForwardCommandToServer(int localClientNum, const char* string)
{
    // The command's name is the text up to its first blank, at most 255 characters of it.
    constexpr size_t COMMAND_MAX = 255;
    const std::string_view command(string, std::min(strcspn(string, " "), COMMAND_MAX));
    if (!command.empty() && command[0] == '-')
        return;
    char line[COMMAND_MAX + 32]; // always room for the name and the words around it
    Com_JoinText(line, sizeof(line), {"Unknown command \"", command, "\"\n"});
    Com_Printf(CON_CHANNEL_CLIENT, "%s", line);
}
