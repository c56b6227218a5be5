// The canonical script strings of the fixed words the game compares notifies, tags, teams and class
// names with: one id a word, filled at each level start. A field's text is its name unless its comment
// gives another; every id is 0 (no string) until the constants are loaded.
#pragma once

// Lets game code test a word by comparing two 16-bit numbers instead of characters.
// GScr_AllocString turns a text into such an id, and one shared object holds the results for
// readers such as GScr_WeaponAltWeaponName, which pushes the id of "none" straight to the script.
// Because a text has one canonical id, fields that carry the same text hold equal ids and cannot
// be told apart by comparison. A newly added field stays 0 until something stores an id in it, so
// declaring it is not enough.
struct scr_const_t
{
    unsigned short _; // ""
    unsigned short active;
    // This field and the two below are named for their use, while the texts are bone names; a
    // search for the field name as a string finds no such bone.
    unsigned short aim_bone;         // "j_spine4"
    unsigned short aim_highest_bone; // "j_helmet"
    // Shares its text with j_head further down, so both hold one id. Changing the text of one
    // alone would part them.
    unsigned short aim_vis_bone;     // "j_head"
    unsigned short all;
    unsigned short allies;
    unsigned short axis;
    unsigned short bad_path;
    unsigned short begin_firing;
    unsigned short unknown_location;
    unsigned short cancel_location;
    unsigned short confirm_location;
    unsigned short regroup_location;
    unsigned short defend_location;
    unsigned short clear_squadcommand;
    unsigned short squadleader_changed;
    unsigned short squad_disbanded;
    unsigned short deployed_turret;
    unsigned short crouch;
    unsigned short current;
    unsigned short damage;
    unsigned short dead;
    unsigned short death;
    // A different word from ca_disconnected, whose text is "disconnected"; the two ids do not
    // match.
    unsigned short disconnect;
    unsigned short detonate;
    unsigned short direct;
    unsigned short dlight;
    unsigned short done;
    unsigned short empty;
    unsigned short end_firing;
    unsigned short enter_vehicle;
    unsigned short entity;
    unsigned short exit_vehicle;
    unsigned short change_seat;
    unsigned short vehicle_death;
    unsigned short explode;
    unsigned short failed;
    unsigned short free;
    unsigned short fraction;
    unsigned short goal;
    unsigned short goal_changed;
    unsigned short goal_yaw;
    unsigned short grenade;
    // The text has a space where the grenade words below have an underscore, so a notify spelled
    // like the field would not match.
    unsigned short grenadedanger; // "grenade danger"
    unsigned short grenade_fire;
    unsigned short grenade_pullback;
    unsigned short info_notnull;
    unsigned short invisible;
    unsigned short key1;
    unsigned short key2;
    unsigned short killanimscript;
    unsigned short left;
    unsigned short left_tread;
    unsigned short light;
    unsigned short movedone;
    unsigned short noclass;
    // An ordinary string that reads "none", so once loaded its id is not 0. A value of "none" and
    // a value with no string are therefore different, and code that accepts both must test for
    // both.
    unsigned short none;
    unsigned short normal;
    unsigned short player;
    unsigned short position;
    unsigned short projectile_impact;
    unsigned short prone;
    unsigned short right;
    unsigned short right_tread;
    unsigned short tank_armor;
    unsigned short reload;
    unsigned short reload_start;
    unsigned short rocket;
    unsigned short rotatedone;
    unsigned short script_brushmodel;
    unsigned short script_model;
    unsigned short script_origin;
    unsigned short snd_enveffectsprio_level;
    unsigned short snd_enveffectsprio_shellshock;
    unsigned short snd_busvolprio_holdbreath;
    unsigned short snd_busvolprio_pain;
    unsigned short snd_busvolprio_shellshock;
    unsigned short stand;
    unsigned short suppression;
    unsigned short suppression_end;
    unsigned short surfacetype;
    unsigned short tag_aim;
    unsigned short tag_aim_animated;
    unsigned short tag_brass;
    unsigned short tag_butt;
    unsigned short tag_clip;
    unsigned short tag_flash;
    unsigned short tag_flash_11;
    unsigned short tag_flash_2;
    unsigned short tag_flash_22;
    unsigned short tag_flash_3;
    unsigned short tag_fx;
    unsigned short tag_inhand;
    unsigned short tag_knife_attach;
    unsigned short tag_knife_fx;
    unsigned short tag_bayonet;
    unsigned short tag_laser;
    unsigned short tag_origin;
    unsigned short tag_weapon;
    unsigned short tag_player;
    unsigned short tag_camera;
    unsigned short tag_weapon_right;
    unsigned short tag_gasmask;
    unsigned short tag_gasmask2;
    unsigned short tag_sync;
    unsigned short tag_wake;
    unsigned short target_script_trigger;
    // The capital is part of the text here, as no other text is given; tag_wingtipL, by contrast,
    // has a text in lower case.
    unsigned short tempEntity;
    unsigned short top;
    unsigned short touch;
    unsigned short trigger;
    unsigned short trigger_use;
    unsigned short trigger_use_touch;
    unsigned short trigger_damage;
    unsigned short trigger_lookat;
    unsigned short trigger_radius;
    unsigned short truck_cam;
    unsigned short weapon_change_on_turret;
    unsigned short weapon_change;
    unsigned short weapon_fired;
    unsigned short worldspawn;
    unsigned short flashbang;
    unsigned short flash;
    unsigned short smoke;
    unsigned short night_vision_on;
    unsigned short night_vision_off;
    unsigned short back_low;
    unsigned short back_mid;
    unsigned short back_up;
    unsigned short head;
    unsigned short j_mainroot;
    unsigned short neck;
    unsigned short pelvis;
    unsigned short j_head;
    // The texts from here to mod_drown are in upper case, so a new entry needs its text spelled
    // out and cannot take it from the field name.
    unsigned short mod_unknown;           // "MOD_UNKNOWN"
    unsigned short mod_pistol_bullet;     // "MOD_PISTOL_BULLET"
    unsigned short mod_rifle_bullet;      // "MOD_RIFLE_BULLET"
    unsigned short mod_grenade;           // "MOD_GRENADE"
    // An id stands for the whole text, never a prefix: a test against mod_grenade does not catch
    // "MOD_GRENADE_SPLASH". Code that wants both direct and splash damage has to compare with both
    // fields, and the same goes for the projectile pair.
    unsigned short mod_grenade_splash;    // "MOD_GRENADE_SPLASH"
    unsigned short mod_projectile;        // "MOD_PROJECTILE"
    unsigned short mod_projectile_splash; // "MOD_PROJECTILE_SPLASH"
    unsigned short mod_melee;             // "MOD_MELEE"
    unsigned short mod_bayonet;           // "MOD_BAYONET"
    unsigned short mod_head_shot;         // "MOD_HEAD_SHOT"
    unsigned short mod_crush;             // "MOD_CRUSH"
    unsigned short mod_telefrag;          // "MOD_TELEFRAG"
    unsigned short mod_falling;           // "MOD_FALLING"
    unsigned short mod_suicide;           // "MOD_SUICIDE"
    unsigned short mod_trigger_hurt;      // "MOD_TRIGGER_HURT"
    unsigned short mod_explosive;         // "MOD_EXPLOSIVE"
    unsigned short mod_impact;            // "MOD_IMPACT"
    unsigned short mod_burned;            // "MOD_BURNED"
    unsigned short mod_hit_by_object;     // "MOD_HIT_BY_OBJECT"
    unsigned short mod_drown;             // "MOD_DROWN"
    unsigned short script_vehicle;
    unsigned short script_vehicle_collision;
    unsigned short script_vehicle_collmap;
    unsigned short script_vehicle_corpse;
    unsigned short turret_fire;
    unsigned short turret_on_target;
    unsigned short turret_not_on_target;
    unsigned short turret_on_vistarget;
    unsigned short turret_no_vis;
    unsigned short turret_rotate_stopped;
    unsigned short turret_deactivate;
    // This word and the next are written without underscores, unlike the turret words above them,
    // and a script must spell them the same way.
    unsigned short turretstatechange;
    unsigned short turretownerchange;
    unsigned short reached_end_node;
    unsigned short reached_wait_node;
    unsigned short reached_wait_speed;
    unsigned short near_goal;
    unsigned short veh_collision;
    unsigned short veh_predictedcollision;
    unsigned short script_camera;
    unsigned short begin;
    unsigned short curve_nodehit;
    unsigned short curve_start;
    unsigned short curve_end;
    unsigned short tag_enter_driver;
    unsigned short tag_enter_gunner1;
    unsigned short tag_enter_gunner2;
    unsigned short tag_enter_gunner3;
    unsigned short tag_enter_gunner4;
    // The first passenger's text carries no number, while the next is "tag_enter_passenger2".
    // Building the text by appending the seat number therefore works for seats 2 to 4 but not for
    // seat 1.
    unsigned short tag_enter_passenger1; // "tag_enter_passenger"
    unsigned short tag_enter_passenger2;
    unsigned short tag_enter_passenger3;
    unsigned short tag_enter_passenger4;
    // Has the same text as tag_player above, so the two ids are equal and a match cannot say which
    // of them was meant.
    unsigned short tag_driver;     // "tag_player"
    // Unnumbered like its entry tag, and equal in text to tag_enter_left further down, so those
    // two fields share an id.
    unsigned short tag_passenger1; // "tag_passenger"
    unsigned short tag_passenger2;
    unsigned short tag_passenger3;
    unsigned short tag_passenger4;
    unsigned short tag_gunner1;
    unsigned short tag_gunner2;
    unsigned short tag_gunner3;
    unsigned short tag_gunner4;
    unsigned short tag_gunner_barrel1;
    unsigned short tag_gunner_barrel2;
    unsigned short tag_gunner_barrel3;
    unsigned short tag_gunner_barrel4;
    unsigned short tag_gunner_turret1;
    unsigned short tag_gunner_turret2;
    unsigned short tag_gunner_turret3;
    unsigned short tag_gunner_turret4;
    // Indexed from 0 while the texts count from 1, with the "a" set four places on: gunner 3 has
    // "tag_flash_gunner3" at index 2 and "tag_flash_gunner3a" at index 6. The barrel and turret
    // tags above are separate fields and cannot be indexed this way.
    unsigned short tag_flash_gunner[8]; // "tag_flash_gunner1" to "4", then "tag_flash_gunner1a" to "4a"
    unsigned short tag_gunner_hands1;
    unsigned short host_sucks_end_game;
    unsigned short geom_stream_done;
    unsigned short intermission;
    unsigned short playing;
    unsigned short spectator;
    unsigned short action_notify_attack;
    unsigned short action_notify_melee;
    unsigned short action_notify_use_reload;
    unsigned short always;
    unsigned short auto_ai;
    unsigned short auto_nonai;
    unsigned short back_left;
    unsigned short back_right;
    unsigned short begin_custom_anim;
    unsigned short bullethit;
    unsigned short count;
    unsigned short corner_approach;
    unsigned short damage_notdone;
    unsigned short deathplant;
    unsigned short front_left;
    unsigned short front_right;
    // Repeats the text of tag_inhand, so the two hold the same id; the separate field lets the tag
    // for this use be changed alone.
    unsigned short grenade_return_hand_tag; // "tag_inhand"
    unsigned short high_priority;
    unsigned short info_player_deathmatch;
    unsigned short infinite_energy; // "infinite energy"
    unsigned short low_priority;
    unsigned short manual;
    unsigned short manual_ai;
    // Written with a space, as are min_energy and min_time below, whereas low_priority and
    // high_priority keep their underscores. The spelling has to be checked word by word.
    unsigned short max_time; // "max time"
    unsigned short menuresponse;
    unsigned short middle_left;
    unsigned short middle_right;
    unsigned short min_energy; // "min energy"
    unsigned short min_time;   // "min time"
    unsigned short neutral;
    unsigned short never;
    unsigned short pickup;
    unsigned short receiver;
    unsigned short sound_blend;
    unsigned short tag_wheel_front_left;
    unsigned short tag_wheel_front_right;
    unsigned short tag_wheel_back_left;
    unsigned short tag_wheel_back_right;
    unsigned short tag_wheel_middle_left;
    unsigned short tag_wheel_middle_right;
    // From here to tag_rudder the texts drop the "tag_" of the field names, so the model tag to
    // look for is "aileron_left", not "tag_aileron_left".
    unsigned short tag_aileron_left;   // "aileron_left"
    unsigned short tag_aileron_right;  // "aileron_right"
    unsigned short tag_elevator_left;  // "elevator_left"
    unsigned short tag_elevator_right; // "elevator_right"
    unsigned short tag_flap_left;      // "flap_left"
    unsigned short tag_flap_right;     // "flap_right"
    unsigned short tag_rudder;         // "rudder"
    // The four wing tags end in a capital in the field name but in a small letter in the text.
    unsigned short tag_wingtipL;       // "tag_wingtipl"
    unsigned short tag_wingtipR;       // "tag_wingtipr"
    unsigned short tag_wingmidL;       // "tag_wingmidl"
    unsigned short tag_wingmidR;       // "tag_wingmidr"
    // The text is shorter than the field name: "tag_prop".
    unsigned short tag_propeller;      // "tag_prop"
    unsigned short tag_end;
    unsigned short tag_tailtop;
    unsigned short tag_tailbottom;
    // Equal in text to tag_detach three fields below, so both have one id. This field and the next
    // borrow tags with other names, while tag_enter_back has a text of its own.
    unsigned short tag_enter_right; // "tag_detach"
    unsigned short tag_enter_left;  // "tag_passenger"
    unsigned short tag_enter_back;
    unsigned short tag_detach;
    unsigned short tag_popout;
    unsigned short tag_body;
    unsigned short tag_turret;
    unsigned short tag_turret_base;
    unsigned short tag_barrel;
    unsigned short tag_weapon_left;
    unsigned short human;
    // Angle brackets cannot stand in a C++ identifier, so the field name only approximates the
    // text, which includes them.
    unsigned short _custom;      // "<custom>"
    unsigned short angle_deltas; // "angle deltas"
    unsigned short bulletwhizby;
    unsigned short dog;
    unsigned short enemy;
    unsigned short enemy_visible;
    // The face texts use spaces throughout and are compared whole: "face enemy" and "face enemy or
    // motion" are two separate ids, so handling one does not handle the other.
    unsigned short face_angle;           // "face angle"
    unsigned short face_current;         // "face current"
    unsigned short face_default;         // "face default"
    unsigned short face_direction;       // "face direction"
    unsigned short face_enemy;           // "face enemy"
    unsigned short face_enemy_or_motion; // "face enemy or motion"
    unsigned short face_goal;            // "face goal"
    unsigned short face_motion;          // "face motion"
    unsigned short face_point;           // "face point"
    unsigned short gravity;
    unsigned short groundEntChanged;
    unsigned short gunshot;
    unsigned short obstacle;
    unsigned short movemode;
    // Spaces in this text only; the three node words below it keep their underscores.
    unsigned short node_out_of_range; // "node out of range"
    unsigned short node_relinquished;
    unsigned short node_taken;
    unsigned short node_not_safe;
    unsigned short noclip;
    unsigned short nogravity;
    unsigned short nophysics;
    unsigned short pain;
    unsigned short run;
    unsigned short runto_arrived;
    unsigned short silenced_shot;
    unsigned short spawned;
    unsigned short start_move;
    unsigned short stop;
    unsigned short stop_soon;
    unsigned short tag_eye;
    unsigned short walk;
    unsigned short world;
    unsigned short zonly_physics;
    unsigned short j_ankle_le;
    unsigned short j_ankle_ri;
    unsigned short j_ball_le;
    unsigned short j_ball_ri;
    unsigned short j_palm_le;
    unsigned short j_palm_ri;
    unsigned short broken;
    unsigned short destructible;
    unsigned short snapacknowledged;
    // The "ca_" of this field and those down to ca_map_restart is not part of the text, so a
    // script compares with plain words such as "loading".
    unsigned short ca_disconnected; // "disconnected"
    unsigned short ca_cinematic;    // "cinematic"
    unsigned short ca_uicinematic;  // "uicinematic"
    unsigned short ca_logo;         // "logo"
    unsigned short ca_connecting;   // "connecting"
    unsigned short ca_challenging;  // "challenging"
    unsigned short ca_connected;    // "connected"
    unsigned short ca_sendingstats; // "sendingstats"
    unsigned short ca_loading;      // "loading"
    unsigned short ca_primed;       // "primed"
    // The same text as the field active near the top, hence the same id; a match on it alone does
    // not tell a connection state from the other use.
    unsigned short ca_active;       // "active"
    unsigned short ca_map_restart;  // "map_restart"
    unsigned short orientdone;
};

// Read it only after the constants are loaded. Before that a comparison can succeed wrongly,
// because an unset string of id 0 equals any constant that is still 0.
extern scr_const_t scr_const;

// The id of the text in the server scripts' strings, created if needed, with a reference the game holds.
unsigned short GScr_AllocString(const char* s);
