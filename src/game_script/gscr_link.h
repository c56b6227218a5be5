// The entity link methods scripts call on entities.
#pragma once

struct scr_entref_t;

// The link method of that name ("linkto", "unlink"), or null.
void (*GScr_GetLinkMethod(const char** pName))(scr_entref_t);
