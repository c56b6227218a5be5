// The driver's listener update with the least behaviour until the 3-D channel update is built: no
// articulated sound is placed, so the listener's transform is not needed.
#include "sound/snd_driver.h"

void UpdateListener() {}
