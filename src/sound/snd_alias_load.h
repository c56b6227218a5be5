// The fast-file loader's step for a reference to an alias list that a record stores by the list's name.
#pragma once

struct snd_alias_list_t;

// The slot holds the stored code of the name: 0 stays null; otherwise the name is read as a string
// pointer and the slot becomes the list of that name, waiting for it as long as it takes (the type's
// default asset when no zone holds it).
void Load_SndAliasCustom(snd_alias_list_t** var);
