// Vehicle seats: which a vehicle has and who sits in them, putting players in and taking them out (and
// where they stand afterwards), the side a player mantles at, the use and mantle hints, and the weapon
// and muzzle of each seat.
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_dobj.h"
#include "game/g_fixed_link.h"
#include "game/g_link.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_entry.h"
#include "game/g_spawn_funcs.h"
#include "game/g_trace.h"
#include "game_script/gscr_hint.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_link.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_tags.h"
#include "vehicle/veh_use.h"

#include <cmath>

namespace
{
// The script instance that the string lookups, notifies and script errors of this code are made
// with.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// Read on a vehicle's contents by G_IsVehicleUsable and G_IsVehicleUnusable, and set by
// G_MakeVehicleUsable.
constexpr int CONTENTS_USABLE = 0x200000; // shows a use or mantle hint
constexpr int SPAWNFLAG_USABLE = 0x1;
// Set with EF_VEHICLE_ACTIVE; cleared while the driver steers by view.
constexpr int EF_VEHICLE_VIEW = 0x80000;
// Set when anyone is linked, whatever the seat, and cleared once the last rider has left.
constexpr int ENT_EF_OCCUPIED = 0x4000; // the vehicle's entity-state mark of a rider
constexpr int LINKFLAG_SEAT = 0x1;
constexpr int EXIT_STAGE_FIRST = 8; // animation stages from here on take the player out

// 80 units, squared: the reach from an entry point within which a player may get in.
constexpr float ENTRY_REACH_SQ = 6400.0f;
// Height added to an exit point before the sideways trace, then taken off again by the downward
// one.
constexpr float EXIT_RAISE = 30.0f;
constexpr float EXIT_PUSH_OUT = 100.0f;

// The seat bones, by seat; the mantle seat has none.
const unsigned short* const s_seatBoneNames[VEH_SEAT_COUNT] = {
    &scr_const.tag_driver,     &scr_const.tag_gunner1,
    &scr_const.tag_gunner2,    &scr_const.tag_gunner3,
    &scr_const.tag_gunner4,    &scr_const.tag_passenger1,
    &scr_const.tag_passenger2, &scr_const.tag_passenger3,
    &scr_const.tag_passenger4, nullptr,
};
// Code that walks the seats with bones may therefore stop before VEH_POS_MANTLE, and seat numbers
// below it can be used to dereference the table.
static_assert(VEH_POS_MANTLE == VEH_SEAT_COUNT - 1, "only the last seat goes without a bone");

// The gunner seats follow the driver without a gap, so for a seat that passes here seat - 1
// indexes the per-gunner arrays (gunnerTags, gunnerTurrets, gunnerWeapon).
bool IsGunnerSeat(int seat)
{
    return seat >= VEH_POS_GUNNER_1 && seat <= VEH_POS_GUNNER_4;
}

// Null for an entity that is no vehicle, so callers test the result before reading it.
vehicle_info_t* InfoOf(const gentity_s* ent)
{
    return ent->scr_vehicle ? VEH_GetVehicleInfo(ent->scr_vehicle->infoIdx) : nullptr;
}

// The seat's bone index in the vehicle's model, -1 when the model lacks it (the mantle seat always).
int SeatBone(const scr_vehicle_s* veh, int seat)
{
    return s_seatBoneNames[seat] ? veh->boneIndex.seats[seat] : -1;
}

// For error texts only. The seat must already be in range, because the table is indexed without a
// check.
const char* SeatBoneName(int seat)
{
    return s_seatBoneNames[seat] ? SL_ConvertToString(*s_seatBoneNames[seat], SV) : "";
}

// A bone's world angles with the roll dropped and the pitch brought into [-180, 180).
void BoneViewAngles(const gentity_s* ent, int bone, float* angles)
{
    // Three rows of rotation and, as the fourth, the bone's position, which the angles don't need.
    float axis[4][3];
    G_DObjGetWorldBoneIndexMatrix(ent, bone, axis);
    AxisToAngles(axis, angles);
    // Adding a half before the floor rounds to the nearest whole turn. A pitch of 350 gives
    // floor(1.47) = 1 and becomes -10; 180 gives floor(1.0) = 1 and becomes -180, so the upper end
    // is left out.
    angles[0] -= 360.0f * floorf(angles[0] / 360.0f + 0.5f);
    angles[2] = 0.0f;
}

// Sends the notify first to the player and then to the vehicle, each with the seat and the other one.
void NotifySeatChange(gentity_s* vehicle, gentity_s* player, unsigned short name, int seat)
{
    // The two arguments are pushed again for the second notify, since each notify is sent with its
    // own pair.
    Scr_AddInt(seat, SV);
    Scr_AddEntity(vehicle);
    Scr_Notify(player, name, 2);
    Scr_AddInt(seat, SV);
    Scr_AddEntity(player);
    Scr_Notify(vehicle, name, 2);
}

// The index starts at -1, the value G_IsVehicleUsable returns for "no hint", so a lookup that sets
// nothing reads as no hint.
int HintIndex(const char* text)
{
    int index = -1;
    G_GetHintStringIndex(&index, text);
    return index;
}

// The weapon's own use hint when it has one, else the seat kind's.
int WeaponHintOr(unsigned int weapon, const char* fallback)
{
    // Weapon 0 means no weapon and is never looked up.
    const WeaponDef* def = weapon ? BG_GetWeaponDef(weapon) : nullptr;
    if (def && def->szUseHintString && def->szUseHintString[0])
        return def->iUseHintStringIndex;
    return HintIndex(fallback);
}

// Gunners count from 0 here while their seats count from 1, so callers pass seat - 1.
unsigned int GunnerWeaponIndex(const vehicle_info_t* info, int gunner)
{
    return BG_FindWeaponIndexForName(info->gunnerWeapon[gunner]);
}
} // namespace

unsigned int VEH_SeatTagName(int seat)
{
    if (seat < 0 || seat >= VEH_SEAT_COUNT || !s_seatBoneNames[seat])
        return 0;
    // The table keeps addresses in scr_const, not values, so the string is read at the time of the
    // call.
    return *s_seatBoneNames[seat];
}

// ---- seats and occupants -------------------------------------------------------------------------------

bool VEH_IsSeatPresent(gentity_s* ent, int seatIndex, vehicle_info_t* info)
{
    // A caller that already holds the vehicle's info can pass it and save the lookup.
    if (!info)
        info = InfoOf(ent);
    if (!info)
        return false;
    if (seatIndex <= VEH_POS_DRIVER)
        return info->isDrivable != 0;
    if (seatIndex >= NUM_VEHICLE_POSITIONS)
        return false;
    const int gunners = info->numberOfGunners;
    // Gunner seats are numbered from 1, so the index compares directly with the count: with two
    // gunners, seats 1 and 2 are present and 3 and 4 are not.
    if (seatIndex <= VEH_POS_GUNNER_4)
        return seatIndex <= gunners;
    // Passengers are what remains of the seat total after the gunners and the driver. A drivable
    // vehicle with 6 seats and 2 gunners has 6 - 2 - 1 = 3 of them, which are the first three
    // passenger positions.
    const int passengers = info->numberOfSeats - gunners - info->isDrivable;
    return seatIndex < passengers + VEH_POS_PASSENGER_1;
}

// The bounds check that the seat accessors below share. The pointer leads into the vehicle's own
// array, so it is good only as long as the vehicle is.
VehicleSeat* VEH_GetSeat(scr_vehicle_s* veh, int seat)
{
    if (!veh || seat < 0 || seat >= VEH_SEAT_COUNT)
        return nullptr;
    return &veh->seats[seat];
}

// Marks the seat empty and nothing else: the occupant's link, flags and owner stay as they are.
// VEH_UnlinkPlayer uses it to vacate a seat. A bad seat number is ignored.
void VEH_InitSeat(scr_vehicle_s* veh, int seat)
{
    if (VehicleSeat* s = VEH_GetSeat(veh, seat))
        s->_occupantEntNum = ENTITYNUM_NONE;
}

// A null vehicle or a bad seat reads the same as an empty seat. Callers that must tell them apart
// check the range first, as VEH_LinkPlayer does.
int VEH_GetSeatOccupantEntNum(scr_vehicle_s* veh, int seat)
{
    const VehicleSeat* s = VEH_GetSeat(veh, seat);
    return s ? s->_occupantEntNum : ENTITYNUM_NONE;
}

// Unlike the overload above, this one raises a script error when the entity is no vehicle, and so
// do the helpers built on it.
int VEH_GetSeatOccupantEntNum(gentity_s* ent, int seat)
{
    if (!ent->scr_vehicle)
    {
        Scr_ObjectError("VEH_GetSeat(): Entity not a vehicle", SV);
        return ENTITYNUM_NONE;
    }
    return VEH_GetSeatOccupantEntNum(ent->scr_vehicle, seat);
}

gentity_s* VEH_GetSeatOccupantEntity(scr_vehicle_s* veh, int seat)
{
    const int entNum = VEH_GetSeatOccupantEntNum(veh, seat);
    // ENTITYNUM_NONE stands for "nobody" and must not be used to index the entities.
    return entNum == ENTITYNUM_NONE ? nullptr : &g_entities[entNum];
}

gentity_s* VEH_GetSeatOccupantEntity(gentity_s* ent, int seat)
{
    const int entNum = VEH_GetSeatOccupantEntNum(ent, seat);
    return entNum == ENTITYNUM_NONE ? nullptr : &g_entities[entNum];
}

// Overwrites whoever is recorded and returns the former occupant. It doesn't ask whether the seat
// was free; VEH_LinkPlayer checks that beforehand. Links, flags and ownership are left to the
// caller.
int VEH_SetSeatOccupantEntNum(scr_vehicle_s* veh, int seat, int entNum)
{
    VehicleSeat* s = VEH_GetSeat(veh, seat);
    if (!s)
    {
        Scr_ObjectError("VEH_SetSeatOccupantEntNum(): Invalid vehicle/seat specification", SV);
        return ENTITYNUM_NONE;
    }
    const int previous = s->_occupantEntNum;
    s->_occupantEntNum = entNum;
    return previous;
}

bool G_IsVehicleSeatOccupied(gentity_s* ent, int seat)
{
    return VEH_GetSeatOccupantEntNum(ent, seat) != ENTITYNUM_NONE;
}

// Searches the seat records for the player's entity number instead of trusting the position stored
// in his player state. VEH_UnlinkPlayer relies on it to learn which seat to empty.
int G_GetVehicleSeatPlayerOccupies(gentity_s* vehicle, gentity_s* player)
{
    const scr_vehicle_s* veh = vehicle->scr_vehicle;
    if (!veh)
        return VEH_POS_NONE;
    for (int seat = 0; seat < VEH_SEAT_COUNT; ++seat)
    {
        if (veh->seats[seat]._occupantEntNum == player->s.number)
            return seat;
    }
    return VEH_POS_NONE;
}

// Works in two steps: it picks the first seat that is present and free, then asks whether the
// player is near enough to any entry point. The entry point has no say in which seat he gets. As
// the seats are tried in order, the driver's place goes first, then the gunners', then the
// passengers'.
int G_GetVehicleSeatToEnter(gentity_s* ent, gentity_s* player, bool scriptUse, int* entryPoint)
{
    // Standing on the roof is not standing beside a door.
    if (player->r.currentOrigin[2] > ent->r.currentOrigin[2] + ent->r.maxs[2])
        return VEH_POS_NONE;
    scr_vehicle_s* veh = ent->scr_vehicle;
    if (!veh)
        return VEH_POS_NONE;
    int seat = VEH_POS_NONE;
    // The mantle position has no seat bone, so a player sent to it would end the level in the link: a
    // fifth passenger place is never offered.
    for (int i = 0; i < VEH_POS_MANTLE; ++i)
    {
        if (VEH_IsSeatPresent(ent, i, nullptr) && veh->seats[i]._occupantEntNum == ENTITYNUM_NONE)
        {
            seat = i;
            break;
        }
    }
    // Use by script skips the reach test. *entryPoint isn't written on this path, so a caller that
    // reads it must set it beforehand.
    if (seat == VEH_POS_NONE || scriptUse)
        return seat;
    for (int i = 0; i < VEH_ENTRY_POINT_COUNT; ++i)
    {
        const int bone = veh->boneIndex.entryPoints[i];
        // The model lacks this entry point; the others may still serve.
        if (bone < 0)
            continue;
        float pos[3];
        G_DObjGetWorldBoneIndexPos(ent, bone, pos);
        // Only the horizontal distance counts. A player 60 units off along one axis and 50 along
        // the other is at 3600 + 2500 = 6100 and may enter; at 60 and 60 he is at 7200 and may
        // not. The first point in reach is reported, which need not be the nearest.
        if (Vec2DistanceSq(pos, player->r.currentOrigin) < ENTRY_REACH_SQ)
        {
            if (entryPoint)
                *entryPoint = i;
            return seat;
        }
    }
    return VEH_POS_NONE;
}

// ---- getting in and out --------------------------------------------------------------------------------

void VEH_LinkPlayer(gentity_s* ent, gentity_s* player, int seatIndex, bool changingSeats)
{
    // The tests from here to the occupied seat come before anything is changed. A dead player, one
    // already in this seat and one without a client are turned away by a plain return; the other
    // failures raise a drop error that ends the level.
    if (player->health <= 0)
    {
        Com_PrintWarning(1, "Attempted to link a dead player to a vehicle!\n");
        return;
    }
    // Scripts pass any number: refuse it before it indexes the seats.
    if (seatIndex < 0 || seatIndex >= VEH_SEAT_COUNT)
        Com_Error(ERR_DROP, "VEH_LinkPlayer: No valid seat to attach player too\n");
    scr_vehicle_s* veh = ent->scr_vehicle;
    // The lines below use veh unchecked, relying on a drop error not returning.
    if (!veh)
        Com_Error(ERR_DROP, "VEH_LinkPlayer: No valid seat to attach player too\n");
    // Linking a player again to the seat he holds does nothing. Without this test he would run
    // into the "already occupied" error below.
    if (VEH_GetSeatOccupantEntNum(veh, seatIndex) == player->s.number)
        return;
    gclient_s* client = player->client;
    if (!client)
        return;
    playerState_s* ps = &client->ps;
    // A player still in the entry animation already has the vehicle as his owner, so the two
    // checks apply only outside a transition. G_VehicleFinishedAnimating depends on this.
    if (!(ps->eFlags & EF_VEHICLE_TRANSITION))
    {
        if (ps->eFlags & EF_VEHICLE_ACTIVE)
            Com_Error(ERR_DROP, "VEH_LinkPlayer: Player is already using a vehicle\n");
        if (player->r.ownerNum.isDefined())
            Com_Error(ERR_DROP, "VEH_LinkPlayer: Player already has an owner\n");
    }
    const int seatBone = SeatBone(veh, seatIndex);
    // The mantle seat ends here too, as SeatBone gives -1 for it, so the name table can be
    // dereferenced further down.
    if (seatBone < 0)
        Com_Error(ERR_DROP, "VEH_LinkPlayer: Trying to use vehicle without a bone [%s] \n",
                  SeatBoneName(seatIndex));
    if (VEH_GetSeatOccupantEntNum(veh, seatIndex) != ENTITYNUM_NONE)
        Com_Error(ERR_DROP, "VEH_LinkPlayer: Trying to get in seat [%s] that is already occupied\n",
                  SeatBoneName(seatIndex));

    // The player is moved onto the bone first and then linked to it with a zero offset.
    float origin[3];
    G_DObjGetWorldBoneIndexPos(ent, seatBone, origin);
    SetClientOrigin(player, origin);
    int viewBone = seatBone;
    // Driver and gunner start out looking along their barrel when the model has one; everyone
    // else, and those without a barrel, along the seat bone.
    if (seatIndex == VEH_POS_DRIVER && veh->boneIndex.barrel >= 0)
        viewBone = veh->boneIndex.barrel;
    else if (IsGunnerSeat(seatIndex) && veh->boneIndex.gunnerTags[seatIndex - 1].barrel >= 0)
        viewBone = veh->boneIndex.gunnerTags[seatIndex - 1].barrel;
    float viewAngles[3];
    BoneViewAngles(ent, viewBone, viewAngles);
    SetClientViewAngle(player, viewAngles);

    ps->linkFlags &= ~LINKFLAG_SEAT;
    client->linkAnglesLocked = false;
    ps->pm_flags &= ~PMF_LINKED_ABSOLUTE;
    if (!G_EntLinkToWithOffset(player, ent, *s_seatBoneNames[seatIndex], vec3_origin, vec3_origin))
        Com_Error(ERR_DROP, "VEH_LinkPlayer: Cannot link to vehicle bone [%s]\n", SeatBoneName(seatIndex));

    // A vehicle that was aiming at this player drops him as its target when he boards.
    if (veh->targetEnt == player->s.number)
    {
        veh->hasTarget = 0;
        veh->targetEnt = ENTITYNUM_NONE;
        veh->lookAtEnt.setEnt(nullptr);
    }
    // Without info the type is sent as 0 and the weapon and turret view limits below are skipped.
    const vehicle_info_t* info = VEH_GetVehicleInfo(veh->infoIdx);
    const int type = info ? info->type : 0;
    VEH_SetSeatOccupantEntNum(veh, seatIndex, player->s.number);
    if (seatIndex == VEH_POS_DRIVER)
    {
        veh->flags |= VEH_FLAG_PLAYER_DRIVEN;
        ++veh_runCounts.ridesBegun;
    }
    // Set for a rider of any seat, unlike the driven flag above, which belongs to the driver
    // alone.
    ent->s.lerp.eFlags |= ENT_EF_OCCUPIED;
    player->s.lerp.u.player.vehicleType = type & 0xFF;
    player->s.lerp.u.player.vehicleSeat = seatIndex;
    // Ownership runs both ways, but not alike: only the driver becomes the vehicle's owner here,
    // while each rider gets the vehicle as his. The rider's side is how VEH_UnlinkPlayer finds the
    // vehicle again.
    if (seatIndex == VEH_POS_DRIVER)
        ent->r.ownerNum.setEnt(player);
    player->r.ownerNum.setEnt(ent);
    player->s.otherEntityNum = static_cast<uint16_t>(ent->s.number);

    ps->eFlags |= EF_VEHICLE_VIEW | EF_VEHICLE_ACTIVE;
    ps->viewlocked_entNum = ent->s.number;
    ps->vehicleType = type;
    ps->vehiclePos = seatIndex;
    ps->linkFlags |= LINKFLAG_SEAT;

    // Half a turn each way leaves the view free. This is the default, which the gunner and turret
    // driver cases below narrow.
    client->linkAnglesMinClamp[0] = client->linkAnglesMinClamp[1] = -180.0f;
    client->linkAnglesMaxClamp[0] = client->linkAnglesMaxClamp[1] = 180.0f;
    G_UpdateViewAngleClamp(client, viewAngles);
    if (IsGunnerSeat(seatIndex))
    {
        // A gunner starts at zero view angles instead of the barrel's world angles set earlier,
        // and the limits below are laid around that zero.
        SetClientViewAngle(player, vec3_origin);
        const unsigned int weapon = info ? GunnerWeaponIndex(info, seatIndex - 1) : 0;
        if (const WeaponDef* w = weapon ? BG_GetWeaponDef(weapon) : nullptr)
        {
            // Turns the weapon's arcs into a centre and a half width. With top 30 and bottom 10
            // the pitch centre is (10 - 30) / 2 = -10 and the range (30 + 10) / 2 = 20, which
            // allows -30 to 10. With left 60 and right 40 the yaw centre is 10 and the range 50,
            // which allows -40 to 60.
            ps->viewAngleClampBase[0] = (w->bottomArc - w->topArc) * 0.5f;
            ps->viewAngleClampBase[1] = (w->leftArc - w->rightArc) * 0.5f;
            ps->viewAngleClampRange[0] = (fabsf(w->topArc) + fabsf(w->bottomArc)) * 0.5f;
            ps->viewAngleClampRange[1] = (fabsf(w->leftArc) + fabsf(w->rightArc)) * 0.5f;
        }
    }
    else if (seatIndex == VEH_POS_DRIVER && info && info->turretClampPlayerView)
    {
        // Positive pitch looks down and positive yaw turns left, so those spans are the upper
        // limits, and up and right are negated as the lower ones. A span of 20 up and 5 down
        // allows a pitch of -20 to 5, measured from the vehicle's own angles.
        client->linkAnglesMaxClamp[0] = info->turretVertSpanDown;
        client->linkAnglesMaxClamp[1] = info->turretHorizSpanLeft;
        client->linkAnglesMinClamp[0] = -info->turretVertSpanUp;
        client->linkAnglesMinClamp[1] = -info->turretHorizSpanRight;
        G_UpdateViewAngleClamp(client, veh->phys.angles);
    }

    // A change of seats is not reported as entering; the caller who asks for it has to send any
    // notify of its own.
    if (!changingSeats)
        NotifySeatChange(ent, player, scr_const.enter_vehicle, seatIndex);
}

bool VEH_ExitPosOkay(gentity_s* vehEnt, gentity_s* player, int entryPoint, float* origin)
{
    // Tests one entry point as a place to stand: it takes the bone's position, raises it, moves it
    // out of the body if need be, checks that the way there is free and lowers the player towards
    // the ground. origin is written only when the result is true.
    const scr_vehicle_s* veh = vehEnt->scr_vehicle;
    if (!veh || entryPoint < 0 || entryPoint >= VEH_ENTRY_POINT_COUNT)
        return false;
    const int bone = veh->boneIndex.entryPoints[entryPoint];
    if (bone < 0)
        return false;
    float p[3];
    G_DObjGetWorldBoneIndexPos(vehEnt, bone, p);
    p[2] += EXIT_RAISE;
    float clamped[3];
    if (!VEH_ClampPointToBoundingBox(vehEnt, p, clamped))
    {
        // An entry bone inside the body: step out through the nearest side.
        float out[2] = {clamped[0] - p[0], clamped[1] - p[1]};
        // Scaling the direction to length one makes the push the same however deep inside the bone
        // lies. Only x and y change; the height stays.
        Vec2Normalize(out);
        p[0] += EXIT_PUSH_OUT * out[0];
        p[1] += EXIT_PUSH_OUT * out[1];
    }
    const float start[3] = {vehEnt->r.currentOrigin[0], vehEnt->r.currentOrigin[1],
                            vehEnt->r.currentOrigin[2] + EXIT_RAISE};
    trace_t trace;
    // The sweep starts at the vehicle's middle and ignores the vehicle itself, so it finds walls
    // between the two. Any contact refuses the point; otherwise a player could be let out on the
    // far side of a wall.
    G_TraceCapsule(&trace, start, player->r.mins, player->r.maxs, p, vehEnt->s.number, player->clipmask,
                   nullptr, 0);
    if (trace.fraction < 1.0f || trace.startsolid)
        return false;
    const float down[3] = {p[0], p[1], p[2] - EXIT_RAISE};
    G_TraceCapsule(&trace, p, player->r.mins, player->r.maxs, down, vehEnt->s.number, player->clipmask,
                   nullptr, 0);
    // The player ends where the downward sweep stopped. From a height of 40 down to 10, a fraction
    // of 0.5 puts him at 25, and a fraction of 1 at the full 10.
    for (int i = 0; i < 3; ++i)
        origin[i] = p[i] + trace.fraction * (down[i] - p[i]);
    return true;
}

void VEH_UnlinkPlayer(gentity_s* player, bool changingSeats, const char* label)
{
    gclient_s* client = player->client;
    if (!client)
        return;
    playerState_s* ps = &client->ps;
    // A player on a turret is left alone without an error.
    if (ps->eFlags & EF_TURRET_ACTIVE)
        return;
    if (!(ps->eFlags & EF_VEHICLE_ACTIVE))
        Com_Error(ERR_DROP,
                  "VEH_UnlinkPlayer: Player is not using a vehicle or turret attached to vehicle\n");
    // VEH_LinkPlayer stored the vehicle as the player's owner, so it must be read before the owner
    // is cleared below.
    gentity_s* vehEnt = player->r.ownerNum.isDefined() ? player->r.ownerNum.ent() : nullptr;
    if (!vehEnt)
        Com_Error(ERR_DROP, "VEH_UnlinkPlayer: Player doesn't has an owner.\n");
    scr_vehicle_s* veh = vehEnt->scr_vehicle;
    const vehicle_info_t* info = InfoOf(vehEnt);
    const int seat = G_GetVehicleSeatPlayerOccupies(vehEnt, player);
    // Being in no seat is an error except on a plane, whose rider may have no seat record. From
    // here on seat can therefore be VEH_POS_NONE.
    if (seat == VEH_POS_NONE && (!info || info->type != VEH_PLANE))
        Com_Error(ERR_DROP, "VEH_UnlinkPlayer: Player is not in a vehicle seat\n");

    float exitPos[3];
    bool placed = false;
    // The entry points are tried in index order and the first that works is taken, whichever door
    // the player came in by.
    for (int i = 0; i < VEH_ENTRY_POINT_COUNT && !placed; ++i)
        placed = VEH_ExitPosOkay(vehEnt, player, i, exitPos);
    if (!placed)
    {
        // No way out at the side: the roof.
        exitPos[0] = vehEnt->r.currentOrigin[0];
        exitPos[1] = vehEnt->r.currentOrigin[1];
        exitPos[2] = vehEnt->r.currentOrigin[2] + (veh ? veh->phys.maxs[2] : 0.0f);
    }

    if (veh)
    {
        // The seat has to be emptied before the search below, or the leaving player would be found
        // as a remaining rider and the occupied mark would stay.
        if (seat != VEH_POS_NONE)
            VEH_InitSeat(veh, seat);
        int next = ENTITYNUM_NONE;
        // Stops at the lowest occupied seat, so a driver who stays behind is found before any
        // gunner or passenger.
        for (int i = 0; i < VEH_SEAT_COUNT && next == ENTITYNUM_NONE; ++i)
            next = veh->seats[i]._occupantEntNum;
        if (next != ENTITYNUM_NONE)
            vehEnt->r.ownerNum.setEnt(&g_entities[next]);
        else
            vehEnt->s.lerp.eFlags &= ~ENT_EF_OCCUPIED;
        // A gunner left behind does not become the driver.
        if (seat == VEH_POS_DRIVER)
        {
            // Has to follow the choice of owner above, because it takes back what was set there.
            veh->flags &= ~VEH_FLAG_PLAYER_DRIVEN;
            vehEnt->r.ownerNum.setEnt(nullptr);
            ++veh_runCounts.ridesEnded;
        }
    }

    SetClientOrigin(player, exitPos);
    // Keeps the direction he was looking in but drops the roll, so that he doesn't stand tilted.
    const float view[3] = {ps->viewangles[0], ps->viewangles[1], 0.0f};
    SetClientViewAngle(player, view);
    client->linkAnglesFrac = 0.0f;
    // The transition flag goes as well, since this also ends the exit animation.
    ps->eFlags &= ~(EF_VEHICLE_VIEW | EF_VEHICLE_TRANSITION | EF_VEHICLE_ACTIVE);
    G_EntUnlink(player);
    player->r.ownerNum.setEnt(nullptr);
    ps->viewlocked_entNum = ENTITYNUM_NONE;
    // A gunner's view was started from zero when he was linked, so he is turned to the barrel's
    // world direction instead. The local seat number is used, as the seat record is already empty.
    if (veh && IsGunnerSeat(seat) && veh->boneIndex.gunnerTags[seat - 1].barrel >= 0)
    {
        float angles[3];
        BoneViewAngles(vehEnt, veh->boneIndex.gunnerTags[seat - 1].barrel, angles);
        SetClientViewAngle(player, angles);
    }

    // The position in the player state is not reset by the unlinking, so it can still name the
    // seat that was left.
    if (!changingSeats)
        NotifySeatChange(vehEnt, player, scr_const.exit_vehicle, ps->vehiclePos);
}

void G_VehicleFinishedAnimating(gentity_s* player, int state)
{
    if (state != PMOVE_VEH_ANIM_STATE_COMPLETE || !player->client)
        return;
    playerState_s* ps = &player->client->ps;
    // The stage tells which way the finished animation went: 8 and above unlinks the player, 7 and
    // below links him into his seat.
    if (ps->vehicleAnimStage >= EXIT_STAGE_FIRST)
    {
        VEH_UnlinkPlayer(player, false, "G_VehicleFinishedAnimating");
        return;
    }
    // The transition flag must stay set until the link is done. Cleared earlier, VEH_LinkPlayer
    // would stop with an error because the player already has an owner.
    if (gentity_s* vehicle = player->r.ownerNum.isDefined() ? player->r.ownerNum.ent() : nullptr)
        VEH_LinkPlayer(vehicle, player, ps->vehiclePos, false);
    ps->eFlags &= ~EF_VEHICLE_TRANSITION;
    ps->vehicleAnimStage = 0;
    ps->vehicleAnimBoneIndex = 0;
}

// ---- mantling and use ----------------------------------------------------------------------------------

int G_GetPlayerVehicleMantlePoint(gentity_s* vehicle, gentity_s* player)
{
    // Sorts the player into a side by the cosines between the direction to him and the vehicle's
    // forward and left axes. MANTLE_ANGLE_MAX means that no side fits, and is also the answer for
    // an entity without vehicle info.
    const vehicle_info_t* info = InfoOf(vehicle);
    if (!info)
        return MANTLE_ANGLE_MAX;
    float axis[3][3];
    AnglesToAxis(vehicle->r.currentAngles, axis);
    float toPlayer[3];
    for (int i = 0; i < 3; ++i)
        toPlayer[i] = player->r.currentOrigin[i] - vehicle->r.currentOrigin[i];
    float v[3];
    Vec3NormalizeTo(toPlayer, v);
    // Rounding can push the product of two unit vectors slightly past 1, so it is held within the
    // range of a cosine.
    const float f =
        std::fmin(std::fmax(v[0] * axis[0][0] + v[1] * axis[0][1] + v[2] * axis[0][2], -1.0f), 1.0f);
    const float l =
        std::fmin(std::fmax(v[0] * axis[1][0] + v[1] * axis[1][1] + v[2] * axis[1][2], -1.0f), 1.0f);
    const float* cosines = info->mantleAngles; // front, back, left, right
    // Front and back are tested before the sides and win where the ranges overlap. With a front
    // limit of 0.8, a player 30 degrees off the nose has f = 0.87 and is in front; at 45 degrees f
    // = 0.71 and the other sides are tried. Height counts too: a player far above has small values
    // for all sides.
    if (f > cosines[0])
        return MANTLE_ANGLE_FRONT;
    if (-f > cosines[1])
        return MANTLE_ANGLE_BACK;
    if (-l > cosines[3])
        return MANTLE_ANGLE_RIGHT;
    if (l > cosines[2])
        return MANTLE_ANGLE_LEFT;
    return MANTLE_ANGLE_MAX;
}

// The result is the index of the hint to show, or -1 when the player can't use the vehicle now.
int G_IsVehicleUsable(gentity_s* vehicle, gentity_s* player)
{
    if (!player->client)
        return -1;
    const playerState_s& ps = player->client->ps;
    // Riders and players with an owner are refused, as are dead vehicles, vehicles not marked
    // usable and players whose head is under water (level 3).
    if ((ps.eFlags & EF_VEHICLE_ACTIVE) || player->r.ownerNum.isDefined() || vehicle->health <= 0 ||
        !(vehicle->r.contents & CONTENTS_USABLE) || ps.waterlevel >= 3)
        return -1;
    const scr_vehicle_s* veh = vehicle->scr_vehicle;
    // The vehicle entity's own team rides it; everyone else may only climb onto it.
    if (veh && (veh->flags & VEH_FLAG_MANTLE_ENABLED) && !(player->team && player->team == vehicle->team))
    {
        // A player without a team lands here even when the vehicle's team is 0 as well, because
        // the team test above needs a nonzero team.
        if (G_GetPlayerVehicleMantlePoint(vehicle, player) == MANTLE_ANGLE_MAX)
            return -1;
        return HintIndex("PLATFORM_MANTLEVEHICLE");
    }
    // The same choice that Scr_Vehicle_Use makes, but with the reach test kept on, so the hint
    // matches the seat he would get.
    const int seat = G_GetVehicleSeatToEnter(vehicle, player, false, nullptr);
    if (seat == VEH_POS_NONE)
        return -1;
    // The driver's hint comes from the weapon the vehicle entity carries, a gunner's from the
    // weapon named for his place in the vehicle info.
    if (seat == VEH_POS_DRIVER)
        return WeaponHintOr(vehicle->s.weapon, "PLATFORM_USEVEHICLE");
    if (IsGunnerSeat(seat))
    {
        const vehicle_info_t* info = InfoOf(vehicle);
        return WeaponHintOr(info ? GunnerWeaponIndex(info, seat - 1) : 0, "PLATFORM_USEVEHICLEGUNNER");
    }
    if (seat >= VEH_POS_PASSENGER_1 && seat <= VEH_POS_PASSENGER_4)
        return HintIndex("PLATFORM_RIDEVEHICLE");
    return HintIndex("PLATFORM_USEVEHICLE");
}

// Returns the vehicle the player is riding if it is still marked usable, and null in the other
// cases.
gentity_s* G_IsVehicleUnusable(const gentity_s* player)
{
    if (!player->client || !(player->client->ps.eFlags & EF_VEHICLE_ACTIVE) ||
        !player->r.ownerNum.isDefined())
        return nullptr;
    gentity_s* owner = player->r.ownerNum.ent();
    return owner && (owner->r.contents & CONTENTS_USABLE) ? owner : nullptr;
}

void G_MakeVehicleUsable(gentity_s* ent)
{
    ent->spawnflags |= SPAWNFLAG_USABLE;
    ent->r.contents |= CONTENTS_USABLE;
}

// ---- seat weapons --------------------------------------------------------------------------------------

int VEH_GetSeatWeaponIndex(gentity_s* ent, int seat)
{
    // Weapon 0 is the answer for a seat that is absent or unarmed, passengers included, and
    // VEH_SeatHasWeapon tests for just that.
    const vehicle_info_t* info = InfoOf(ent);
    if (!info || !VEH_IsSeatPresent(ent, seat, nullptr))
        return 0;
    if (seat == VEH_POS_DRIVER)
        return static_cast<int>(BG_FindWeaponIndexForName(info->turretWeapon));
    if (IsGunnerSeat(seat) && seat <= info->numberOfGunners)
        return static_cast<int>(GunnerWeaponIndex(info, seat - 1));
    return 0;
}

bool VEH_SeatHasWeapon(gentity_s* ent, int seat)
{
    return VEH_GetSeatWeaponIndex(ent, seat) != 0;
}

bool VEH_GetSeatFiringOriginAngles(gentity_s* vehEnt, int seatIndex, float* origin, float* angles)
{
    // Passing this test means that the entity is a vehicle and the seat is the driver's or a
    // gunner's, so seatIndex - 1 below is a valid gunner index.
    if (!VEH_SeatHasWeapon(vehEnt, seatIndex))
        return false;
    const scr_vehicle_s* veh = vehEnt->scr_vehicle;
    int bone;
    if (seatIndex == VEH_POS_DRIVER)
    {
        // The second muzzle is used only when bit 0x2 is set and fireBarrel is 0; otherwise it is
        // the first. The gunners' turrets follow the same rule.
        const bool second = (veh->turret.flags & 0x2) && veh->turret.fireBarrel == 0;
        bone = veh->boneIndex.flash[second ? 1 : 0];
    }
    else
    {
        const int g = seatIndex - 1;
        const bool second = (veh->gunnerTurrets[g].flags & 0x2) && veh->gunnerTurrets[g].fireBarrel == 0;
        bone = second ? veh->boneIndex.gunnerTags[g].flash2 : veh->boneIndex.gunnerTags[g].flash;
    }
    if (bone < 0)
        return false;
    float axis[4][3];
    G_DObjGetWorldBoneIndexMatrix(vehEnt, bone, axis);
    // The fourth row is the muzzle's position and the first its forward direction, from which the
    // angles are taken, so they carry no roll.
    for (int i = 0; i < 3; ++i)
        origin[i] = axis[3][i];
    vectoangles(axis[0], angles);
    return true;
}
