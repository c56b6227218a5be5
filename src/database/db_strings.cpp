// The database's canonical strings, user bit 4 of the server instance. A small table of its own stands
// in for the script system's string table until that is in; the ids and user-bit rules are the same.
#include "database/db_local.h"

#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>

namespace
{
struct DBStringEntry
{
    std::string text;
    unsigned int users;
};

// Id 0 is no string. A deque keeps every text where it is as the table grows.
std::deque<DBStringEntry> s_strings(1);
std::unordered_map<std::string, unsigned int> s_ids;
} // namespace

unsigned int DB_SL_GetString(const char* text)
{
    auto it = s_ids.find(text);
    if (it != s_ids.end())
    {
        s_strings[it->second].users |= 4;
        return it->second;
    }
    unsigned int id = (unsigned int)s_strings.size();
    s_strings.push_back({text, 4});
    s_ids.emplace(text, id);
    return id;
}

const char* DB_SL_ConvertToString(unsigned int id)
{
    if (id == 0 || id >= s_strings.size())
        return nullptr;
    return s_strings[id].text.c_str();
}

void DB_SL_AddUser(unsigned int id)
{
    if (id && id < s_strings.size())
        s_strings[id].users |= 4;
}

void DB_SL_TransferSystem(unsigned int from, unsigned int to)
{
    for (DBStringEntry& e : s_strings)
    {
        if (e.users & from)
            e.users = (e.users & ~from) | to;
    }
}

// Strings keep their text when their users go: a name handed out stays valid for the program's life,
// which the real table guarantees only while a user remains.
void DB_SL_ShutdownSystem(unsigned int user)
{
    for (DBStringEntry& e : s_strings)
        e.users &= ~user;
}
