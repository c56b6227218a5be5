// The client game's per-local-client records and arrays: taken from physical memory once, cleared and
// refilled on every map start.
#include "cgame/cg_local.h"
#include "cgame/cg_predict.h"

#include "core/pmem.h"
#include "ui/ui_menus.h"
#include "vehicle/veh_info.h"

cg_s* cgArray;
cgs_t* cgsArray;
UiContext* cgDC;
centity_s* cg_entitiesArray[CG_MAX_LOCAL_CLIENTS];
weaponInfo_s* cg_weaponsArray[CG_MAX_LOCAL_CLIENTS];
float (*cg_entityOriginArray[CG_MAX_LOCAL_CLIENTS])[3];
fake_centity_s (*cg_fakeEntitiesArray)[CG_MAX_FAKE_ENTITIES];
unsigned char (*cg_fakeEntitiesInuseArray)[CG_MAX_FAKE_ENTITIES];
int cg_numFakeEntities[CG_MAX_LOCAL_CLIENTS];
vehicle_info_t* cg_vehicleInfos;
int cg_numVehicleInfos;
cgMedia_t cgMedia;

namespace
{
// Every block comes from the high end, inside the phase open there: the module's "Globals" for the static
// blocks, the client's "perLocalClient" for the others, which its release gives back whole. The low end
// holds the zones, which a level load frees and loads again under anything placed above them.
template <typename T> T* AllocNamed(unsigned count, unsigned alignment, const char* name, EMemTrack track)
{
    return static_cast<T*>(
        PMem_AllocNamed(sizeof(T) * count, alignment, PHYS_MEM1, PHYS_ALLOC_HIGH, name, track));
}
} // namespace

void CG_StaticInit()
{
    cg_vehicleInfos =
        AllocNamed<vehicle_info_t>(CG_MAX_VEHICLE_INFOS, 32, "cg_vehicleInfos", TRACK_NETWORK_ENTITY);
    cg_fakeEntitiesArray =
        reinterpret_cast<fake_centity_s(*)[CG_MAX_FAKE_ENTITIES]>(AllocNamed<fake_centity_s>(
            CG_MAX_LOCAL_CLIENTS * CG_MAX_FAKE_ENTITIES, 32, "cg_fakeEntitiesArray", TRACK_MISC));
    cg_fakeEntitiesInuseArray =
        reinterpret_cast<unsigned char(*)[CG_MAX_FAKE_ENTITIES]>(AllocNamed<unsigned char>(
            CG_MAX_LOCAL_CLIENTS * CG_MAX_FAKE_ENTITIES, 32, "cg_fakeEntitiesInuseArray", TRACK_MISC));
}

void CG_AllocateClientMemory(int maxLocalClients)
{
    cgDC = AllocNamed<UiContext>(maxLocalClients, 4, "cgDC", TRACK_CLIENT);
    cgArray = AllocNamed<cg_s>(maxLocalClients, 4, "cgArray", TRACK_CLIENT);
    cgsArray = AllocNamed<cgs_t>(maxLocalClients, 4, "cgsArray", TRACK_CLIENT);
    for (int lc = 0; lc < maxLocalClients && lc < CG_MAX_LOCAL_CLIENTS; ++lc)
    {
        cg_weaponsArray[lc] =
            AllocNamed<weaponInfo_s>(CG_MAX_WEAPON_INFOS, 4, "cg_weaponsArray", TRACK_CLIENT);
        cg_entitiesArray[lc] = AllocNamed<centity_s>(CG_MAX_ENTITIES, 32, "cg_entitiesArray", TRACK_CLIENT);
        cg_entityOriginArray[lc] = reinterpret_cast<float(*)[3]>(
            AllocNamed<float>(3 * CG_MAX_ENTITY_NUMBERS, 4, "cg_entityOriginArray", TRACK_CLIENT));
    }
}

void CG_FreeClientMemory()
{
    // The predicted item list points into the entity array going away with the rest.
    CG_ClearItemList();
    cgDC = nullptr;
    cgArray = nullptr;
    cgsArray = nullptr;
    cg_weaponsArray[0] = nullptr;
    cg_entitiesArray[0] = nullptr;
    cg_entityOriginArray[0] = nullptr;
}
