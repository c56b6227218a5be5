// The pools the module's static initialisers take from physical memory, kept across fixtures.
#include "support/static_pools.h"

#include "game_physics/phys_world.h"
#include "game_physics/ragdoll.h"
#include "platform/sys_main.h"
#include "render/r_backend_data.h"
#include "render/r_init.h"
#include "render/r_particle_cloud.h"
#include "script/scr_variable.h"

#include <cstring>

namespace
{
PhysicalMemory s_afterStaticInit[2];
bool s_taken;

PhysicalMemory* Bank(int i)
{
    return i ? &g_mem2 : &g_mem;
}
} // namespace

void StaticPools_Init()
{
    if (s_taken)
        return;
    Sys_RunStaticInitialisers();
    // The script variable stores are taken once per process at the first start of each instance and
    // kept for its life: taken here, they lie in the memory that fixtures keep. Taken later, they lie
    // in memory a fixture's reset hands out again, under the live variables of the next level.
    Scr_InitVariables(SCRIPTINSTANCE_SERVER);
    Scr_InitVariables(SCRIPTINSTANCE_CLIENT);
    // Drawing suites queue 2-D commands without starting the client: the renderer is configured as the
    // client configures it. Its scene buffers, taken once for the process, lie in the kept memory too.
    const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
    R_ConfigureRenderer(&config);
    s_afterStaticInit[0] = g_mem;
    s_afterStaticInit[1] = g_mem2;
    s_taken = true;
}

void StaticPools_ResetPhysicalMemory()
{
    // The physics world lives in an arena of physical memory: it goes with it, and so do the ragdolls
    // whose bones were objects of it (a level start's ragdoll reset would destroy them in the new world).
    Phys_ResetForTest(true);
    std::memset(static_cast<void*>(ragdollBodies), 0, sizeof(ragdollBodies));
    PMem_ResetForTest();
    if (s_taken)
    {
        g_mem = s_afterStaticInit[0];
        g_mem2 = s_afterStaticInit[1];
    }
    // The clouds' mesh is built once a process, in the high end of the second bank: built since the kept
    // state, it lay in memory just given back, and is forgotten so that the next renderer start builds it
    // again in memory it holds.
    const uint8_t* keptHigh = g_mem2.buf + g_mem2.prim[PHYS_ALLOC_HIGH].pos;
    if (g_particleCloud.block && g_particleCloud.block < keptHigh)
    {
        g_particleCloud = {};
        gfxBuf.particleCloudVtxDef = {};
    }
}

PristinePhysicalMemory::PristinePhysicalMemory()
{
    for (int i = 0; i < 2; ++i)
    {
        const PhysicalMemory* bank = Bank(i);
        saved_[i] = *bank;
        uint32_t lowPos = bank->prim[PHYS_ALLOC_LOW].pos;
        uint32_t highPos = bank->prim[PHYS_ALLOC_HIGH].pos;
        low_[i].assign(bank->buf, bank->buf + lowPos);
        high_[i].assign(bank->buf + highPos, bank->buf + bank->size);
    }
    Phys_ResetForTest(true);
    PMem_ResetForTest();
}

PristinePhysicalMemory::~PristinePhysicalMemory()
{
    PMem_ResetForTest();
    for (int i = 0; i < 2; ++i)
    {
        PhysicalMemory* bank = Bank(i);
        *bank = saved_[i];
        if (!low_[i].empty())
            memcpy(bank->buf, low_[i].data(), low_[i].size());
        if (!high_[i].empty())
            memcpy(bank->buf + bank->prim[PHYS_ALLOC_HIGH].pos, high_[i].data(), high_[i].size());
    }
}
