// The server's side of command execution: waiting for an idle server thread and the game's commands.
//
// Placeholder until the server loop is built: no server frame is ever in progress and the game handles
// no command.
int SV_GameCommand();
void SV_WaitServer();

void SV_WaitServer() {}

int SV_GameCommand()
{
    return 0;
}
