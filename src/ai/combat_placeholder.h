// What the stand-ins of combat's neighbours were asked and answer, until the path graph, the actor
// targets, senses, goals, states and anim scripts are built.
#pragma once

struct pathnode_t;
struct scr_animscript_t;

struct CombatPlaceholder
{
    // The link counts each team holds from the bad places (team index 0..3).
    int badPlaceLinkCount[4];
    // Counts asked of a brush entity no longer in use (its links could not be found from its bounds).
    int countsOnFreedVolume;
    // The nodes the cylinder query searches.
    pathnode_t* nodes;
    int nodeCount;
    // Muzzle tag: when found, its position and direction.
    bool muzzleFound;
    float muzzle[3];
    float muzzleForward[3];
    // Sight: a point is visible unless this says otherwise (null: every point is visible).
    bool (*canSeePoint)(const float* point);
    // Path search: found unless this says otherwise (null: every node is reachable).
    bool (*findPath)(pathnode_t* node, bool ignoreBadPlaces);
    bool (*validCover)(const pathnode_t* node);
    int teamEvents;
    int arcEvents;
    int volumeEvents;
    int lastEvent;
    int lastEventTeamFlags;
    int badPlacesChanged;
    int preThinks;
    int postThinks;
    int moves;
    pathnode_t* invalidNode;
    int invalidTeam;
    scr_animscript_t* animStop;
};
extern CombatPlaceholder g_combatPlaceholder;
