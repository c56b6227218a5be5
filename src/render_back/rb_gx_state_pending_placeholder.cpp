// Least behaviour until the state records' own file is in: the global pair of records and the device,
// empty.
#include "render_back/rb_state.h"

GfxCmdBufSourceState gfxCmdBufSourceState;
GfxCmdBufState gfxCmdBufState;
const GfxCmdBufContext gfxCmdBufContext{&gfxCmdBufSourceState, &gfxCmdBufState};
GfxDevice gWiiDevice;
