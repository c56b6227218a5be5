// Controls of the controller stand-in that the console does not have: the scripted input that drives
// the remotes, and the record of the parameters the game set. The loader and tests use them; engine
// code never does.
//
// A script is text, one event a line; blank lines and lines starting with '#' are skipped:
//
//     <ms> <channel> <field> <values>... [<field> <values>...]...
//
// At <ms> milliseconds after the script was loaded the channel (0..3) takes the given values and keeps them
// until a later line changes them. Times must not go backwards. Fields:
//
//     connect 0|1          a remote answers on the channel
//     type N               device type 0..255 (0 remote, 1 with nunchuk, 2 classic controller)
//     hold HEX             the held button word
//     pos X Y              pointer position;  valid N   the pointer's validity flag (-128..127)
//     acc X Y Z            remote acceleration;  nacc X Y Z   nunchuk acceleration
//     stick X Y            nunchuk stick;  lstick X Y, rstick X Y   classic sticks
//     horizon X Y          the horizon vector (sticks and horizon are held to -1..1, pos to -2..2)
//
// Samples are taken every 5 ms of the OS clock, each from the state at its time. A sample's trig and
// release words are the changes since the sample before it; the newest sample of a read also carries
// every change since the newest sample of the previous read, so that no edge falls between reads.
#pragma once

#include "host/kpad/kpad.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Forgets the script and starts its clock now. The state of a channel before any line changes it: channel 0 a
// connected remote with a nunchuk at rest, pointing at the centre; the other channels empty.
void KPADHostResetScript();
// Replaces the script. False with a message naming the line when the text is malformed (the previous
// script is then kept).
bool KPADHostLoadScriptText(const char* text, size_t length, std::string* error);
// A script file must be a regular file of at most KPAD_HOST_SCRIPT_MAX_BYTES.
constexpr size_t KPAD_HOST_SCRIPT_MAX_BYTES = 16u << 20;
bool KPADHostLoadScriptFile(const char* path, std::string* error);
// Whether a remote answers on the channel now, by the script.
bool KPADHostIsConnected(int chan);
// Milliseconds of the script's clock.
int64_t KPADHostNowMs();
// Time of the channel's latest script line at or before now; -1 when none has come yet.
int64_t KPADHostLastChangeMs(int chan);

struct KPADHostParams
{
    float posPlayRadius, posSens, horiPlayRadius, horiSens;
    float distPlayRadius, distSens, accPlayRadius, accSens;
    int posPlayMode, horiPlayMode, distPlayMode, accPlayMode;
    bool aimingMode;
    int setCalls; // parameter and mode calls on the channel since the last reset
};
KPADHostParams KPADHostGetParams(int chan);
int KPADHostInitCount();
