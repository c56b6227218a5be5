// Storage for the client game's per-local-client arrays in tests that do not start the client: points
// the tables at blocks it owns and puts the previous pointers back when it goes.
#pragma once

#include "cgame/cg_local.h"
#include "cgame/cg_predict.h"
#include "ui/ui_menus.h"

#include <memory>

struct CgArrays
{
    CgArrays()
        : savedCg(cgArray), savedCgs(cgsArray), savedDC(cgDC), savedEntities(cg_entitiesArray[0]),
          savedWeapons(cg_weaponsArray[0]), savedOrigins(cg_entityOriginArray[0]),
          savedFake(cg_fakeEntitiesArray), savedInuse(cg_fakeEntitiesInuseArray),
          cg(std::make_unique<cg_s>()), cgs(std::make_unique<cgs_t>()), dc(std::make_unique<UiContext>()),
          entities(std::make_unique<centity_s[]>(CG_MAX_ENTITIES)),
          weapons(std::make_unique<weaponInfo_s[]>(CG_MAX_WEAPON_INFOS)),
          origins(std::make_unique<float[][3]>(CG_MAX_ENTITY_NUMBERS)),
          fake(std::make_unique<fake_centity_s[][CG_MAX_FAKE_ENTITIES]>(CG_MAX_LOCAL_CLIENTS)),
          inuse(std::make_unique<unsigned char[][CG_MAX_FAKE_ENTITIES]>(CG_MAX_LOCAL_CLIENTS))
    {
        cgsArray = cgs.get();
        cgDC = dc.get();
        cg_entitiesArray[0] = entities.get();
        cg_weaponsArray[0] = weapons.get();
        cg_entityOriginArray[0] = origins.get();
        cg_fakeEntitiesArray = fake.get();
        cg_fakeEntitiesInuseArray = inuse.get();
    }
    ~CgArrays()
    {
        CG_ClearItemList(); // it points into the entities freed with this fixture
        cgArray = savedCg;
        cgsArray = savedCgs;
        cgDC = savedDC;
        cg_entitiesArray[0] = savedEntities;
        cg_weaponsArray[0] = savedWeapons;
        cg_entityOriginArray[0] = savedOrigins;
        cg_fakeEntitiesArray = savedFake;
        cg_fakeEntitiesInuseArray = savedInuse;
    }
    CgArrays(const CgArrays&) = delete;
    CgArrays& operator=(const CgArrays&) = delete;

    cg_s* savedCg;
    cgs_t* savedCgs;
    UiContext* savedDC;
    centity_s* savedEntities;
    weaponInfo_s* savedWeapons;
    float (*savedOrigins)[3];
    fake_centity_s (*savedFake)[CG_MAX_FAKE_ENTITIES];
    unsigned char (*savedInuse)[CG_MAX_FAKE_ENTITIES];
    // cgArray is left to the test: many set it to their own record, or to null for "no client game".
    std::unique_ptr<cg_s> cg;
    std::unique_ptr<cgs_t> cgs;
    std::unique_ptr<UiContext> dc;
    std::unique_ptr<centity_s[]> entities;
    std::unique_ptr<weaponInfo_s[]> weapons;
    std::unique_ptr<float[][3]> origins;
    std::unique_ptr<fake_centity_s[][CG_MAX_FAKE_ENTITIES]> fake;
    std::unique_ptr<unsigned char[][CG_MAX_FAKE_ENTITIES]> inuse;
};
