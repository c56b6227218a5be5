// The one way text from the server (server commands, mirrored config strings, client scripts) sets a
// console variable of this client.
#pragma once

// Sets the console variable of that name from the text. Read-only and write-protected variables are
// refused with a print naming them; cheat-protected ones stay writable, as on the console.
void CG_SetClientDvarFromServer(const char* name, const char* value);
