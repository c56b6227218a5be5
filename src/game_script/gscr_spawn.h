// The spawn function of script cameras.
#pragma once

struct gentity_s;

void SP_script_camera(gentity_s* ent);
