#include "physics/phys_gjk.h"

math::Dir3 gjk_sep_dir::comp_sep_dir(phys_gjk_input*, phys_gjk_info*) { return math::Dir3_Zero(); }
