// The entity link methods scripts call on entities.
#pragma once

struct scr_entref_t;

// "linkto" and "unlink" on an entity.
void GScr_LinkTo(scr_entref_t entref);
void GScr_Unlink(scr_entref_t entref);
