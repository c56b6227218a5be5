// An AI actor's prone state: lying down and getting up over a timed transition, and corpse orientation.
#pragma once

struct actor_prone_info_s
{
    bool bCorpseOrientation; // orients a corpse; the actor does not count as prone
    bool orientPitch;        // pitch orientation in force; the actor does not count as prone
    bool prone;              // prone or in a prone transition
    int iProneTime;          // ms, start of the current transition
    // ms, length of the current transition: above 0 going prone, the negated length getting up, 0 settled
    int iProneTrans;
    float fBodyHeight;
    union
    {
        float fTorsoPitch;
        float fBodyPitch;
    };
    union
    {
        float fWaistPitch;
        float fBodyRoll;
    };
};

// Each of these ends a transition that has run out by time (ms).
int BG_ActorIsProne(actor_prone_info_s* info, int time);
int BG_ActorGoalIsProne(actor_prone_info_s* info);
// 0 (not prone) .. 1 (fully prone); the orientation flags are not consulted.
float BG_GetActorProneFraction(actor_prone_info_s* info, int time);
