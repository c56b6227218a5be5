// The server's config-string store brought into use as a map spawn leaves it (every entry the empty
// string of the server's string table), for the life of the object; the store is let go again at its end.
#pragma once

class ServerConfigstringsInUse
{
  public:
    ServerConfigstringsInUse();
    ~ServerConfigstringsInUse();
    ServerConfigstringsInUse(const ServerConfigstringsInUse&) = delete;
    ServerConfigstringsInUse& operator=(const ServerConfigstringsInUse&) = delete;
};
