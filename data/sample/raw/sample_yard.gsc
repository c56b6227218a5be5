// The yard level: the player's squad of three and an enemy squad of four are spawned at the start and
// fight across the yard. The squad follows the player on its friendly chain, one or two nodes behind
// him; the player opens the door out of the south room by walking up to it, and past the door the level
// asks for a checkpoint save and sends the squad up to its cover outside. Across the yard three of the
// enemy take cover and the fourth climbs to the platform and mans its machine gun; the lift in the yard
// goes up and down once the door is open. A waypoint marks the door, and the message that tells the
// player it is open counts down his time to the cover. Past the door, before the checkpoint, the player
// may drive the tank that stands in the yard over its ramp and get out again. Each of the level's events
// is noted in the dvar "sample_yard_events", a line each, so that one can tell what happened and in what
// order.
main()
{
	maps\_load::main();
	// The yard's haze: clear for 400 units, half gone by 2,400, a pale grey-blue like the sky's, at once.
	setexpfog(400, 2400, 0.62, 0.66, 0.72, 0);
	// Nothing is drawn past 8,000 units, deep in the haze: past that far plane the sky is drawn instead.
	setculldist(8000);
	precachestring(&"SAMPLE_YARD_OBJECTIVE");
	precachestring(&"SAMPLE_YARD_DOOR_OPEN");
	precachestring(&"SAMPLE_YARD_CHECKPOINT");
	// The door's waypoint icon.
	precacheshader("objective");
	precacheitem("sample_carbine");
	precacheitem("sample_pistol");
	precacheitem("sample_frag");
	// With "sample_yard_flamer" set (on the command line or in a config) the player also gets the
	// flamethrower, and the level walks him through its targets.
	if (getdvarint("sample_yard_flamer"))
		precacheitem("sample_flamer");
	// The level's orders, shown once the player is in the game.
	precachemenu("yard_orders");
	// The yard's vehicles: the tank and the jeep the map places, and the truck the level spawns.
	precachevehicle("sample_tank");
	precachevehicle("sample_jeep");
	precachevehicle("sample_truck");
	precachemodel("sample_yard_truck");
	// With "sample_yard_convoy" set (as "sample_yard_flamer" is) the level also plays its convoy show: the
	// truck drives its path round the east of the yard while its guns aim at the enemy's cover, a plane
	// flies over and a helicopter comes in, hovers over the yard and lands on its pad.
	if (getdvarint("sample_yard_convoy") || getdvarint("sample_yard_ride") || getdvarint("sample_yard_full"))
	{
		precachevehicle("sample_helicopter");
		precachevehicle("sample_plane");
		precachemodel("sample_yard_helicopter");
		precachemodel("sample_yard_ride_helicopter");
		precachemodel("sample_yard_plane");
	}
	setdvar("sample_yard_events", "");
	// Kept by the level, which a checkpoint saves, as a process that loads one need not have the dvar.
	level.yard_full = getdvarint("sample_yard_full");
	level.yard_deaths = 0;
	level.yard_shots = 0;
	level.yard_prop_hits = 0;

	level thread squads();
	door_waypoint();
	level thread door_at_trigger();
	level thread checkpoint_at_trigger();
	level thread lift_after_door();
	level thread turret_shots();
	level thread yard_room();
	level thread yard_music();
	level thread summary();
	level thread orders();
	level thread props();
	level thread vehicles();
	if (level.yard_full)
		level thread full();
	else if (getdvarint("sample_yard_convoy"))
		level thread convoy();
	else if (getdvarint("sample_yard_ride"))
		level thread ride();
	else if (getdvarint("sample_yard_wreck"))
		level thread wreck();
}

// The yard's crates and barrels are physics objects: each falls to rest where the map puts it, and a
// bullet or a blast that hits it pushes it on from where it was hit. Each second the level notes, in
// "sample_yard_props", how many there are, the lowest any stands (so that a run shows whether one fell
// through the floor) and, for each part a prop plays (its "script_noteworthy": the floor, the grenade's
// and the shots' paths), how far the one moved most since it came to rest.
props()
{
	props = getentarray("yard_prop", "targetname");
	for (i = 0; i < props.size; i++)
		props[i] thread prop();
	wait 2.5;
	for (i = 0; i < props.size; i++)
		props[i].rest = props[i].origin;
	parts = [];
	parts[0] = "floor";
	parts[1] = "grenade";
	parts[2] = "shot";
	for (;;)
	{
		lowest = 100000;
		for (i = 0; i < props.size; i++)
		{
			if (props[i].origin[2] < lowest)
				lowest = props[i].origin[2];
		}
		text = props.size + " props, lowest " + int(lowest) + ", " + level.yard_prop_hits + " hits";
		for (p = 0; p < parts.size; p++)
		{
			moved = 0;
			for (i = 0; i < props.size; i++)
			{
				if (props[i].script_noteworthy != parts[p])
					continue;
				d = distance(props[i].origin, props[i].rest);
				if (d > moved)
					moved = d;
			}
			text = text + ", " + parts[p] + " " + int(moved);
		}
		setdvar("sample_yard_props", text);
		wait 1;
	}
}

prop()
{
	self setcandamage(true);
	self physicslaunch();
	for (;;)
	{
		self waittill("damage", amount, attacker, direction, point, mod);
		level.yard_prop_hits++;
		if (level.yard_prop_hits == 1)
			note("first prop hit, by " + mod);
		push = amount * 4;
		self physicslaunch(point, (direction[0] * push, direction[1] * push, direction[2] * push));
	}
}

// The orders of the level, shown over the game as soon as the player is in it, until he continues. With
// "ui_autoContinue" set (continue by itself after the load) they are not shown at all.
orders()
{
	player = wait_for_player();
	if (getdvarint("ui_autoContinue"))
		return;
	player openmenu("yard_orders");
	player waittill("menuresponse", menu, response);
}

// The yard sounds as the walled yard it is: its room's reverb, faded in over two seconds once the player
// is in the game.
yard_room()
{
	player = wait_for_player();
	player setreverb("snd_enveffectsprio_level", "sample_yard", 1, 0.5, 2);
}

// The yard's music, which streams from the sound pack and loops, once the player is in the game.
yard_music()
{
	wait_for_player();
	musicplay("sample_yard_music");
}

// Once the level's events have played out (the checkpoint committed, the lift back down, a grenade thrown
// and a soldier dead) and twenty seconds have passed, or after two minutes, the level shows a line that
// sums them up, with where the player stands, where he faces, his stance and his weapon, as a game message
// (which the client also prints to its console).
summary()
{
	wanted = [];
	wanted[0] = "door open";
	wanted[1] = "checkpoint committed";
	wanted[2] = "grenade thrown";
	wanted[3] = "turret fired";
	wanted[4] = "lift moved down";
	for (waited = 0; waited < 120; waited += 0.5)
	{
		events = getdvar("sample_yard_events");
		if (gettime() >= 20000 && issubstr(events, wanted[1]) && issubstr(events, wanted[2]) && issubstr(events, wanted[4]) && level.yard_deaths > 0)
			break;
		wait 0.5;
	}
	events = getdvar("sample_yard_events");
	text = "sample_yard summary: " + level.yard_shots + " shots, " + level.yard_deaths + " deaths";
	for (i = 0; i < wanted.size; i++)
	{
		if (issubstr(events, wanted[i]))
			text = text + ", " + wanted[i];
	}
	players = getentarray("player", "classname");
	if (players.size > 0)
	{
		at = players[0].origin;
		angles = players[0] getplayerangles();
		text = text + "; the player at " + int(at[0]) + " " + int(at[1]) + " " + int(at[2]) + " facing " + int(angles[1]) + ", " + players[0] getstance() + ", holding " + players[0] getcurrentweapon();
	}
	iprintln(text);
	iprintln("sample_yard props: " + getdvar("sample_yard_props"));
	iprintln(sight_over_the_locker());
	// The vehicles' events, a line each (one line of them all would pass what a message holds).
	lines = strtok(events, "\n");
	for (i = 0; i < lines.size; i++)
	{
		if (issubstr(lines[i], "vehicle") || issubstr(lines[i], "tank"))
			iprintln("sample_yard vehicles: " + lines[i]);
	}
}

// The map's locker by the doorway is a prop that the client moves when it is shot, while the server keeps
// it where the map stands it: a bullet traced straight down onto that spot stops on the locker's top
// however far the client has pushed it, and a sight trace, which meets no props, passes down to the floor.
sight_over_the_locker()
{
	top = (-150, -190, 200);
	low = (-150, -190, 40);
	hit = bullettrace(top, low, false, undefined);
	text = "sample_yard sight: a bullet down onto the locker stops at " + int(hit["position"][2]);
	if (isdefined(hit["surfacetype"]))
		text = text + " on " + hit["surfacetype"];
	if (sighttracepassed(top, low, false, undefined))
		return text + ", sight passes";
	return text + ", sight is stopped";
}

note(text)
{
	setdvar("sample_yard_events", getdvar("sample_yard_events") + text + "\n");
	// The dvar holds some 1,500 characters, which the whole yard's notes pass: the level keeps them all.
	if (!isdefined(level.yard_notes))
		level.yard_notes = [];
	level.yard_notes[level.yard_notes.size] = text;
}

// The player once he has joined the game and stands in it.
wait_for_player()
{
	for (;;)
	{
		players = getentarray("player", "classname");
		if (players.size > 0 && players[0].sessionstate == "playing")
			return players[0];
		wait 0.05;
	}
}

// Both squads spawn at once: the enemy takes its cover across the yard and its last man goes for the gun;
// the player's squad follows the player on the friendly chain once he is in the game.
squads()
{
	allies = spawn_squad("friendly_spawner");
	axis = spawn_squad("enemy_spawner");
	level.allies = allies;
	level.axis = axis;
	note("spawned " + allies.size + " allies and " + axis.size + " axis");

	// The last of the enemy mans the gun; the others take their cover.
	covers = getnodearray("enemy_cover", "targetname");
	for (i = 0; i < axis.size - 1; i++)
	{
		axis[i].goalradius = 32;
		axis[i] setgoalnode(covers[i % covers.size]);
		axis[i] thread goal_note();
	}
	axis[axis.size - 1] thread man_turret();
	for (i = 0; i < allies.size; i++)
		allies[i].goalradius = 64;
	axis[0] thread throw_grenade_later();

	player = wait_for_player();
	// The enemy does not aim at the player: the squads fight each other.
	player.ignoreme = true;
	// The player carries a carbine, a pistol and grenades.
	player giveweapon("sample_carbine");
	player giveweapon("sample_pistol");
	player giveweapon("sample_frag");
	player switchtoweapon("sample_carbine");
	if (getdvarint("sample_yard_flamer"))
		level thread flamer_range(player, axis);
	player setfriendlychain(getnode("friendly_chain", "targetname"));
	for (i = 0; i < allies.size; i++)
	{
		if (!isalive(allies[i]))
			continue;
		allies[i].followmin = -2;
		allies[i].followmax = -1;
		allies[i] setgoalentity(player);
	}
	objective_add(1, "current", &"SAMPLE_YARD_OBJECTIVE", getent("squad_rally", "targetname").origin);
	note("objective shown");
}

// The gunner climbs the stairs to the node behind the gun and takes it.
man_turret()
{
	self endon("death");
	turret = getent("yard_turret", "targetname");
	self.goalradius = 16;
	self setgoalnode(getnode("turret_node", "targetname"));
	self waittill("goal");
	note("goal reached by the gunner");
	if (self useturret(turret))
		note("turret manned");
	else
		note("turret refused");
}

// The gun's shots, as its gunner's anim script tells them.
turret_shots()
{
	turret = getent("yard_turret", "targetname");
	turret waittill("turret_fire");
	note("turret fired");
}

// Once the door is open the lift rings its bell and goes up to the platform's height and comes back down.
lift_after_door()
{
	lift = getent("yard_lift", "targetname");
	bottom = lift.origin;
	level waittill("door_open");
	lift playsound("sample_yard_lift_bell");
	lift moveto(bottom + (0, 0, 88), 2, 0.5, 0.5);
	lift waittill("movedone");
	note("lift moved up");
	wait 2;
	lift moveto(bottom, 2, 0.5, 0.5);
	lift waittill("movedone");
	note("lift moved down");
}

spawn_squad(name)
{
	spawners = getentarray(name, "targetname");
	squad = [];
	for (i = 0; i < spawners.size; i++)
	{
		guy = spawners[i] stalingradspawn();
		if (!isdefined(guy))
			continue;
		squad[squad.size] = guy;
		guy thread fight();
		guy thread death_note();
	}
	return squad;
}

// A soldier shoots at the enemy he sees, a shot every three tenths of a second.
fight()
{
	self endon("death");
	for (;;)
	{
		if (isdefined(self.enemy) && self cansee(self.enemy))
		{
			self shoot();
			level.yard_shots++;
			if (level.yard_shots == 1)
				note("first shot, by the " + self.team);
		}
		wait 0.3;
	}
}

goal_note()
{
	self endon("death");
	self waittill("goal");
	note("goal reached by the " + self.team);
}

death_note()
{
	team = self.team;
	self waittill("death");
	level.yard_deaths++;
	note("death of " + team + " soldier " + level.yard_deaths);
}

// Once the fight is on, the first enemy lobs a grenade at the squad's cover.
throw_grenade_later()
{
	self endon("death");
	level waittill("door_open");
	wait 4.5;
	start = self.origin + (0, 0, 64);
	target = getnodearray("friendly_cover", "targetname")[0].origin;
	delta = target - start;
	// Three seconds of flight under the game's gravity of 800.
	velocity = (delta[0] / 1.5, delta[1] / 1.5, delta[2] / 1.5 + 600);
	self magicgrenademanual(start, velocity, 3.5);
	note("grenade thrown");
}

// A waypoint with the objective icon marks the middle of the closed door (64 wide along +y from its hinge
// and 112 high), in the doorway: on the screen while the player faces it, held at the screen's edge once
// it is out of his sight.
door_waypoint()
{
	door = getent("yard_door", "targetname");
	marker = newhudelem();
	marker.x = door.origin[0];
	marker.y = door.origin[1] + 32;
	marker.z = door.origin[2] + 56;
	marker setwaypoint(false, "objective");
	level.yard_marker = marker;
}

// The door swings open, creaking, when the player reaches it; the radio calls the advance, and the message that says
// so counts down the half minute he has to reach the cover.
door_at_trigger()
{
	trigger = getent("door_trigger", "targetname");
	door = getent("yard_door", "targetname");
	trigger waittill("trigger");
	door playsound("door_open");
	door rotateyaw(90, 1, 0.25, 0.25);
	door waittill("rotatedone");
	note("door open");
	level notify("door_open");
	// The squad's radio calls the advance.
	player = wait_for_player();
	player playsound("sample_yard_radio");

	hud = newhudelem();
	hud.x = 320;
	hud.y = 120;
	hud.alignx = "center";
	hud.label = &"SAMPLE_YARD_DOOR_OPEN";
	hud settimer(30);
	level.yard_hud = hud;
}

// Past the door the squad leaves the chain for its cover outside, each man with his cover node for his
// goal, and the level asks for a checkpoint, a second after the player has come to it, and commits it
// once it has been written.
checkpoint_at_trigger()
{
	trigger = getent("checkpoint_trigger", "targetname");
	trigger waittill("trigger");
	covers = getnodearray("friendly_cover", "targetname");
	for (i = 0; i < level.allies.size; i++)
	{
		if (!isalive(level.allies[i]))
			continue;
		level.allies[i] setgoalnode(covers[i % covers.size]);
		level.allies[i] thread goal_note();
	}
	note("squad moves up to the cover outside");
	wait_for_convoy();
	wait 1;
	note("checkpoint asked after " + level.yard_shots + " shots");
	id = savegamenocommit("checkpoint");
	wait 0.05;
	if (issavesuccessful())
	{
		commitsave(id);
		note("checkpoint committed");
		// The message's text takes the place of the count-down, without the door's label.
		level.yard_hud.label = "";
		level.yard_hud settext(&"SAMPLE_YARD_CHECKPOINT");
	}
	else
		note("checkpoint failed");
}

// The flamethrower's range: the player, the flamethrower in his hands, is put at one target after the
// other (the pool first, so that whatever burns later was not lit by it; a wall about 300 units off, the
// floor at his feet, the nearest enemy behind his cover, the damage trigger in the open yard and the locker
// at the pool's south rim), each time until he has pressed and let go of the trigger or ten seconds have
// passed. Once the rim's locker burns a blast behind it throws it into the pool, where it goes out; then
// the player stands before the light locker south-east of it and strikes it twice with the flamethrower's
// butt (the first blow knocks it over, so the second may meet nothing), and the level saves.
// Each burst, each enemy's burning and the trigger's notify are printed as game messages, "sample_yard
// flamer: ...", which the client also prints to its console.
flamer_range(player, axis)
{
	player giveweapon("sample_flamer");
	player switchtoweapon("sample_flamer");
	for (i = 0; i < axis.size; i++)
		axis[i] thread flamer_burns();
	level thread flamer_trigger();
	spots = [];
	spots[spots.size] = flamer_spot("pool", (250, -672, 0), (35, 0, 0));
	spots[spots.size] = flamer_spot("wall", (100, -720, 0), (0, -90, 0));
	spots[spots.size] = flamer_spot("floor", (100, -720, 0), (50, 180, 0));
	spots[spots.size] = flamer_spot("enemy", (220, -100, 0), (-4, 0, 0));
	spots[spots.size] = flamer_spot("trigger", (-150, -376, 0), (0, 0, 0));
	spots[spots.size] = flamer_spot("rim", (430, -960, 0), (0, 90, 0));
	for (i = 0; i < spots.size; i++)
	{
		// The enemy is taken where he stands: the player 220 units west of him, aiming a little over his
		// chest so that the stream clears the cover.
		if (spots[i].name == "enemy" && isalive(axis[0]))
		{
			spots[i].origin = (axis[0].origin[0] - 220, axis[0].origin[1], 0);
			aim = vectortoangles(axis[0].origin + (0, 0, 48) - (spots[i].origin + (0, 0, 60)));
			spots[i].angles = (aim[0] - 4, aim[1], 0);
		}
		player setorigin(spots[i].origin);
		player setplayerangles(spots[i].angles);
		flamer_say("at the " + spots[i].name + " from " + int(spots[i].origin[0]) + " " + int(spots[i].origin[1]));
		if (!flamer_burst(player))
			flamer_say("no burst at the " + spots[i].name);
		else
			flamer_say("fired at the " + spots[i].name);
		// The burst's last flames land where they were aimed before he moves on.
		wait 1.5;
	}
	// The blast 45 units south of the rim's locker, at its middle, throws it north over the rim.
	physicsexplosionsphere((430, -860, 36), 64, 0, 1200);
	flamer_say("blast at the rim");
	wait 1.5;
	player setorigin((520, -880, 0));
	player setplayerangles((0, -90, 0));
	flamer_say("at the locker to strike");
	for (blows = 0; blows < 2; blows++)
	{
		if (!flamer_melee(player))
			break;
	}
	flamer_say("struck the locker " + blows + " times");
	wait 1;
	flamer_say("range done");
	// A save while the floor still burns, so that two plays can be compared save for save.
	id = savegamenocommit("flamer");
	wait 0.05;
	if (issavesuccessful())
	{
		commitsave(id);
		flamer_say("range saved");
	}
	else
		flamer_say("range not saved");
}

flamer_spot(name, origin, angles)
{
	spot = spawnstruct();
	spot.name = name;
	spot.origin = origin;
	spot.angles = angles;
	return spot;
}

// Waits for the player to press the trigger and let it go, ten seconds at most.
flamer_burst(player)
{
	for (waited = 0; !player attackbuttonpressed(); waited += 0.05)
	{
		if (waited >= 10)
			return false;
		wait 0.05;
	}
	for (waited = 0; player attackbuttonpressed(); waited += 0.05)
	{
		if (waited >= 10)
			return false;
		wait 0.05;
	}
	return true;
}

// Waits for the player to press the melee button and let it go, five seconds at most.
flamer_melee(player)
{
	for (waited = 0; !player meleebuttonpressed(); waited += 0.05)
	{
		if (waited >= 5)
			return false;
		wait 0.05;
	}
	for (waited = 0; player meleebuttonpressed(); waited += 0.05)
	{
		if (waited >= 5)
			return false;
		wait 0.05;
	}
	return true;
}

flamer_burns()
{
	self endon("death");
	for (;;)
	{
		self waittill("damage", amount, attacker, direction, point, mod);
		flamer_say("enemy damaged " + amount + " by " + mod + ", health " + self.health);
	}
}

flamer_trigger()
{
	trigger = getent("flamer_target", "targetname");
	trigger waittill("damage", amount, attacker);
	flamer_say("damage trigger notified, " + amount);
}

flamer_say(text)
{
	note("flamer " + text);
	iprintln("sample_yard flamer: " + text);
}

// The yard's vehicles: the tank and the jeep stand in the yard from the map, and the level spawns a truck
// in its south-east corner. Once the door is open the player walks out, clear of the checkpoint's
// trigger, to the tank, gets in as its driver and drives it north over the ramp, where a soldier of the
// squad stands in its way and is pushed aside, and gets out. Then the level puts the player back where
// he waited for the door, facing as he did, for the rest of the yard; the vehicles stay where the drive
// left them, and the checkpoint keeps them.
vehicles()
{
	level.yard_vehicles = [];
	level.yard_vehicles[0] = getent("yard_tank", "targetname");
	level.yard_vehicles[1] = getent("yard_jeep", "targetname");
	// Noted after the level's first frame, which a load replaces by the saved game, so that a loaded
	// checkpoint notes none of it.
	wait 0.05;
	note("vehicles from the map: " + level.yard_vehicles[0].targetname + " and " + level.yard_vehicles[1].targetname + ", " + getnumvehicles() + " in all");
	level.yard_vehicles[2] = spawnvehicle("sample_yard_truck", "yard_truck", "sample_truck", (750, -500, 0), (0, 90, 0));
	note("vehicle spawned: " + level.yard_vehicles[2].targetname + ", " + getnumvehicles() + " in all");

	player = wait_for_player();
	tank = level.yard_vehicles[0];
	tank thread vehicle_enter_note("tank");
	tank thread vehicle_exit_note("tank");
	player thread vehicle_enter_note("player");
	player thread vehicle_exit_note("player");
	// Where the player waits for the door to open is where the rest of the yard takes him up again.
	getent("door_trigger", "targetname") waittill("trigger");
	spot = wait_until_still(player);
	angles = player getplayerangles();
	player waittill("enter_vehicle");
	level thread soldier_in_the_way(tank);
	tank thread over_the_ramp();
	player waittill("exit_vehicle");
	// The whole yard takes the player on from the tank itself.
	if (!level.yard_full)
	{
		wait 0.5;
		player setorigin(spot);
		player setplayerangles(angles);
		note("the player back where he waited for the door");
	}
	drive_over();
}

// The player's place once he has come to a stop.
wait_until_still(player)
{
	last = player.origin;
	for (;;)
	{
		wait 0.05;
		if (distance(player.origin, last) < 0.01)
			return last;
		last = player.origin;
	}
}

// The soldier the tank pushed goes back to his cover, and the enemy sees him again; the vehicles stay.
drive_over()
{
	if (isdefined(level.yard_pushed) && isalive(level.yard_pushed))
	{
		level.yard_pushed.ignoreme = false;
		level.yard_pushed.health = level.yard_pushed_health;
		level.yard_pushed.goalradius = 64;
		level.yard_pushed setgoalnode(level.yard_pushed_cover);
	}
	note("drive over, vehicles kept: " + getnumvehicles());
}

// Getting in and out, once each.
vehicle_enter_note(who)
{
	self waittill("enter_vehicle", other, seat);
	note("enter_vehicle to the " + who + ", seat " + seat);
}

vehicle_exit_note(who)
{
	self waittill("exit_vehicle", other, seat);
	if (who == "player")
	{
		at = self.origin;
		note("exit_vehicle to the player, seat " + seat + ", out at " + int(at[0]) + " " + int(at[1]));
	}
	else
		note("exit_vehicle to the " + who + ", seat " + seat);
}

// The ramp lies across the tank's way north, from y 510 to 610, 8 high: the tank is on it once it has
// risen, and over it once it is past it and down again.
over_the_ramp()
{
	while (self.origin[2] < 4)
		wait 0.05;
	note("the tank drives onto the ramp at " + int(self.origin[1]));
	while (self.origin[1] < 700 || self.origin[2] > 1)
		wait 0.05;
	note("the tank is over the ramp");
}

// The first of the squad still standing; the enemy leaves him be until the drive is over.
pick_soldier_for_the_tank()
{
	covers = getnodearray("friendly_cover", "targetname");
	for (i = 0; i < level.allies.size; i++)
	{
		if (isalive(level.allies[i]))
		{
			level.yard_pushed = level.allies[i];
			level.yard_pushed_cover = covers[i % covers.size];
			level.yard_pushed.ignoreme = true;
			return;
		}
	}
}

// As the player gets in, a soldier goes to stand north of the ramp in the tank's way; the tank's touch
// tells when it meets him, and a moment later how far it has pushed him.
soldier_in_the_way(tank)
{
	pick_soldier_for_the_tank();
	guy = level.yard_pushed;
	if (!isdefined(guy))
		return;
	guy endon("death");
	tank endon("death");
	// The fight goes on around him on his way: nothing he meets there may take him before the tank does.
	level.yard_pushed_health = guy.health;
	guy.health = 100000;
	guy.goalradius = 48;
	guy setgoalpos((-20, 680, 8));
	for (;;)
	{
		tank waittill("touch", other);
		if (other == guy)
			break;
	}
	before = guy.origin;
	wait 0.25;
	note("soldier pushed out of the way by the tank, " + int(distance(guy.origin, before)) + " units");
}

// The convoy show (with "sample_yard_convoy" set). The truck the level spawned is put on its path in the
// yard's south-east corner and driven round the east of the yard: north along the east wall, west, and
// south, where it stops at the wait node for its gunner to fire at the enemy's cover, then back round the
// loop to the fork, which the level has switched by then onto the branch that ends in the yard's north.
// Its turret on the cab aims at the cover all the while. A plane flies over the yard through three goals
// and rolls once on the way; the helicopter comes in over the yard from its pad in the north-west, hovers,
// flies back and comes down its path onto the pad. The tank answers its driver's trigger by firing. What
// each vehicle waits for is said as a game message, "sample_yard convoy: ...", with where the truck and
// the plane are every second, so that two runs can be compared. The checkpoint waits for the show's end.
convoy()
{
	// From the player's first frame in the game, so that he is told all of it.
	wait_for_player();
	while (!isdefined(level.yard_vehicles) || !isdefined(level.yard_vehicles[2]))
		wait 0.05;
	level.yard_convoy_left = 3;
	level.yard_convoy_heard = [];
	// In the whole yard the tank's gun is the car's (full()).
	if (!level.yard_full)
		level thread convoy_tank(level.yard_vehicles[0]);
	level thread convoy_positions();
	level thread convoy_truck(level.yard_vehicles[2]);
	wait 1;
	heli = spawnvehicle("sample_yard_helicopter", "yard_helicopter", "sample_helicopter", (-300, 860, 360), (0, -58, 0));
	level.yard_vehicles[3] = heli;
	// A vehicle the level spawns has no health of its own, and only one with health aims and fires.
	heli.health = 1000;
	level thread convoy_helicopter(heli);
	wait 1;
	plane = spawnvehicle("sample_yard_plane", "yard_plane", "sample_plane", (-900, -900, 640), (0, 45, 0));
	level.yard_vehicles[4] = plane;
	plane.health = 1000;
	level.yard_plane = plane;
	level thread convoy_plane(plane);
}

// A line of the show, as a game message. Ended by a bar: the client prints the game messages one after the
// other on a line.
convoy_say(text)
{
	iprintln("sample_yard convoy: " + text + " |");
}

// A notify the show waited for: said at once, and kept for the vehicle's line in the level's events (one
// line a vehicle, as the events' dvar holds some thousand characters and the level's other notes most of
// them).
convoy_heard(vehicle, what, text)
{
	if (!isdefined(level.yard_convoy_heard[vehicle]))
		level.yard_convoy_heard[vehicle] = "";
	level.yard_convoy_heard[vehicle] = level.yard_convoy_heard[vehicle] + " " + what;
	convoy_say("the " + vehicle + " " + what + text);
}

// One vehicle's part of the show is over, with what it heard noted; the last one ends the show.
convoy_part_done(vehicle)
{
	note("convoy " + vehicle + ":" + level.yard_convoy_heard[vehicle]);
	convoy_say("the " + vehicle + " done");
	level.yard_convoy_left--;
	if (level.yard_convoy_left > 0)
		return;
	level.yard_convoy_done = true;
	convoy_say("show over");
	level notify("yard_convoy_done");
	level thread convoy_checkpoint();
}

// Once the show is over the checkpoint comes, with the vehicles that are left.
convoy_checkpoint()
{
	for (;;)
	{
		events = getdvar("sample_yard_events");
		if (issubstr(events, "checkpoint committed") || issubstr(events, "checkpoint failed"))
			break;
		wait 0.5;
	}
	text = "after the show at " + gettime() + " ms " + getnumvehicles() + " vehicles kept,";
	if (issubstr(events, "checkpoint committed"))
		text = text + " the checkpoint committed";
	else
		text = text + " the checkpoint failed";
	convoy_say(text);
}

// The checkpoint waits until the show is over.
wait_for_convoy()
{
	if (!getdvarint("sample_yard_convoy") || isdefined(level.yard_convoy_done))
		return;
	level waittill("yard_convoy_done");
}

// Where the truck and the plane are, every second of the show: whole-unit places and headings for the
// eye, and the full vectors for the comparison of two runs.
convoy_positions()
{
	level endon("yard_convoy_done");
	truck = level.yard_vehicles[2];
	for (second = 1;; second++)
	{
		wait 1;
		if (!isdefined(truck))
			return;
		text = "at " + gettime() + " ms the truck at " + int(truck.origin[0]) + " " + int(truck.origin[1]) + " " + int(truck.origin[2]);
		text = text + " pitch " + int(truck.angles[0]) + " yaw " + int(truck.angles[1]) + " roll " + int(truck.angles[2]) + " " + truck.origin + " " + truck.angles;
		if (isdefined(level.yard_plane))
			text = text + "; the plane at " + level.yard_plane.origin + " " + level.yard_plane.angles;
		convoy_say(text);
	}
}

convoy_flat(v)
{
	return (v[0], v[1], 0);
}

// The truck's show: its path, its wait, its gunner's shots and its turret.
convoy_truck(truck)
{
	cover = getent("grenade_target", "targetname");
	start = getvehiclenode("yard_truck_start", "targetname");
	waitnode = getvehiclenode("yard_truck_wait", "targetname");
	truck.health = 1000;
	truck attachpath(start);
	truck setwaitnode(waitnode);
	truck setturrettargetent(cover, (0, 0, 32));
	truck thread convoy_truck_turret();
	truck startpath();
	convoy_say("the truck sets off from " + int(start.origin[0]) + " " + int(start.origin[1]));

	truck waittill("reached_wait_node");
	truck setspeedimmediate(0, 20);
	stop = truck.origin;
	convoy_heard("truck", "reached_wait_node", " " + int(distance(convoy_flat(stop), convoy_flat(waitnode.origin))) + " units from it");
	// The gunner turns to the cover and fires while the truck waits.
	truck setgunnertargetent(cover, (0, 0, 32), 0);
	wait 0.6;
	worst = 0;
	for (shot = 0; shot < 8; shot++)
	{
		truck firegunnerweapon(0);
		flash = truck gettagorigin("tag_flash_gunner1");
		aim = truck gettagangles("tag_flash_gunner1");
		wanted = vectortoangles(cover.origin + (0, 0, 32) - flash);
		off = abs(angleclamp180(aim[1] - wanted[1]));
		if (off > worst)
			worst = off;
		wait 0.2;
	}
	convoy_say("the truck's gunner fired 8 shots at the cover, aim off by " + int(worst) + " degrees at most");
	convoy_say("the truck waited, moving " + int(distance(truck.origin, stop)) + " units");
	if (level.yard_full)
	{
		// In the whole yard the jeep later drives east across the branch's end: the truck goes on round
		// its loop instead and stops in the yard's south-east, out of the jeep's way.
		park = getvehiclenode("yard_truck_west", "targetname");
		truck setwaitnode(park);
		truck cleargunnertarget(0);
		truck resumespeed(10);
		convoy_say("the truck drives on round its loop");
		truck waittill("reached_wait_node");
		truck setspeedimmediate(0, 20);
		convoy_heard("truck", "reached_wait_node", " " + int(distance(convoy_flat(truck.origin), convoy_flat(park.origin))) + " units from where it parks");
		convoy_part_done("truck");
		return;
	}
	truck setswitchnode(getvehiclenode("yard_truck_fork", "targetname"), getvehiclenode("yard_truck_branch", "targetname"));
	truck cleargunnertarget(0);
	truck resumespeed(10);
	convoy_say("the truck drives on, the fork switched to the branch");

	truck waittill("reached_end_node");
	end = getvehiclenode("yard_truck_branch_end", "targetname");
	convoy_heard("truck", "reached_end_node", " " + int(distance(convoy_flat(truck.origin), convoy_flat(end.origin))) + " units from the branch's end, at height " + int(truck.origin[2]));
	convoy_part_done("truck");
}

convoy_truck_turret()
{
	self waittill("turret_on_target");
	convoy_heard("truck", "turret_on_target", "");
}

// The helicopter flies from over its pad to a goal over the yard, hovers there, flies back and comes down
// its path onto the pad.
convoy_helicopter(heli)
{
	over_yard = (300, -100, 360);
	over_pad = (-300, 860, 360);
	heli setspeed(30, 15, 15);
	heli sethoverparams(16, 10, 60);
	heli setneargoalnotifydist(160);
	heli thread convoy_helicopter_near();
	heli setvehgoalpos(over_yard, 1);
	convoy_say("the helicopter sets off over the yard");
	heli waittill("goal");
	convoy_heard("helicopter", "goal", ", " + int(distance(convoy_flat(heli.origin), convoy_flat(over_yard))) + " units from it at height " + int(heli.origin[2]));
	// Three seconds of hovering, how far it strays at most.
	most = 0;
	for (waited = 0; waited < 3; waited += 0.05)
	{
		wait 0.05;
		d = distance(convoy_flat(heli.origin), convoy_flat(over_yard));
		if (d > most)
			most = d;
	}
	convoy_say("the helicopter hovered 3 s, " + int(most) + " units from its goal at most at height " + int(heli.origin[2]));
	heli setvehgoalpos(over_pad, 1);
	heli waittill("goal");
	convoy_heard("helicopter", "goal", " over its pad, " + int(distance(convoy_flat(heli.origin), convoy_flat(over_pad))) + " units from it");
	heli attachpath(getvehiclenode("yard_heli_descent", "targetname"));
	// Down at the path's own speeds, slowing to the pad.
	heli resumespeed(4);
	heli startpath();
	heli waittill("reached_end_node");
	pad = getvehiclenode("yard_heli_pad", "targetname");
	convoy_heard("helicopter", "reached_end_node", ", landed " + int(distance(heli.origin, pad.origin)) + " units from its pad at height " + int(heli.origin[2]));
	convoy_part_done("helicopter");
}

convoy_helicopter_near()
{
	self waittill("near_goal");
	convoy_heard("helicopter", "near_goal", "");
}

// The plane flies at 40 miles an hour through three goals, rolling once on the way, and on past the last.
convoy_plane(plane)
{
	plane setspeedimmediate(40, 20);
	plane setplanegoalpos((-300, -400, 600), (400, -300, 560), (500, 300, 600), 40);
	convoy_say("the plane sets off");
	plane thread convoy_plane_roll();
	plane waittill("curve_end");
	at = plane.origin;
	convoy_heard("plane", "curve_end", " at " + int(at[0]) + " " + int(at[1]) + " " + int(at[2]) + ", heading " + int(plane.angles[1]));
	wait 1;
	convoy_say("the plane flew on " + int(distance(plane.origin, at)) + " units in a second");
	level.yard_plane = undefined;
	plane delete();
	convoy_part_done("plane");
}

// A roll of 1.5 s a second after the plane set off (its time runs 66 ms a think, so the roll is over in
// 1.15 s): the bank it reaches at most, and where it is as the roll ends (a think later the turn's
// banking takes over again).
convoy_plane_roll()
{
	self endon("death");
	wait 1;
	self setplanebarrelroll(1, 1.5);
	most = 0;
	bank = 0;
	for (waited = 0; waited < 1.2; waited += 0.05)
	{
		wait 0.05;
		bank = abs(angleclamp180(self.angles[2]));
		if (bank > most)
			most = bank;
	}
	convoy_say("the plane rolled, banking " + int(most) + " degrees at most, and ended at " + int(bank));
}

// The tank fires its gun whenever its driver pulls the trigger; its turret follows where he looks.
convoy_tank(tank)
{
	tank endon("death");
	for (shots = 1;; shots++)
	{
		tank waittill("turret_fire", driver);
		tank fireweapon();
		if (shots > 8)
			continue;
		aim = tank gettagangles("tag_flash");
		view = driver getplayerangles();
		convoy_say("the tank fired shot " + shots + ", its turret " + int(abs(angleclamp180(aim[1] - view[1]))) + " degrees off the driver's view, " + int(abs(angleclamp180(aim[1] - tank.angles[1]))) + " off its heading");
	}
}

// The ride (with "sample_yard_ride" set, as "sample_yard_convoy" is): the player is put on the
// checkpoint's trigger, so that the first checkpoint keeps the vehicles as the map and the level placed
// them, and then beside the jeep, which he boards and drives on its wheels round the yard: back, round,
// over the ramp, a turn on the hand brake, into the props and to a stop; he gets out, boards the
// helicopter the level has set down in the open, takes off, turns, hovers, flies north at the wall, which
// he is warned of and which the soft collisions keep him off, lands and gets out. Then the truck sets off
// on its path and the plane on its curve, and the level asks its second checkpoint while they move; what
// it sees after that (the saved game's own threads, in a run that loads it) says whether they went on. Each
// line is a game message, "sample_yard ride: ...", ended by a bar.
ride()
{
	player = wait_for_player();
	while (!isdefined(level.yard_vehicles) || !isdefined(level.yard_vehicles[2]))
		wait 0.05;
	jeep = level.yard_vehicles[1];
	// Set down in the open south of the yard, on its wheels: its body box reaches 71 units below its origin.
	heli = spawnvehicle("sample_yard_ride_helicopter", "yard_ride_helicopter", "sample_helicopter", (200, -420, 72), (0, 90, 0));
	heli.health = 1000;
	level.yard_vehicles[3] = heli;
	// On the checkpoint's trigger, facing the yard, until the checkpoint is in.
	player setorigin((-380, 0, 0));
	player setplayerangles((0, 0, 0));
	for (;;)
	{
		events = getdvar("sample_yard_events");
		if (issubstr(events, "checkpoint committed") || issubstr(events, "checkpoint failed"))
			break;
		wait 0.05;
	}
	if (issubstr(events, "checkpoint committed"))
		ride_say("the first checkpoint committed with " + getnumvehicles() + " vehicles");
	else
		ride_say("the first checkpoint failed");

	// Beside the jeep's driver door (its left, +y), facing it.
	player setorigin(jeep.origin + (0, 60, 0));
	player setplayerangles((20, -90, 0));
	ride_say("the player beside the jeep at " + int(jeep.origin[0]) + " " + int(jeep.origin[1]));
	ride_drive(player, jeep);

	// Beside the helicopter's left side (-x as it faces north), facing it.
	heli makevehicleusable();
	player setorigin((heli.origin[0] - 80, heli.origin[1], 0));
	player setplayerangles((20, 0, 0));
	ride_say("the player beside the helicopter");
	ride_flight(player, heli);

	ride_second_checkpoint();
}

ride_say(text)
{
	iprintln("sample_yard ride: " + gettime() + " ms: " + text + " |");
}

ride_flat(v)
{
	return (v[0], v[1], 0);
}

// The jeep's drive, watched every server frame until the player gets out: its height (on the floor and
// on the ramp), its pitch and roll (the suspension over the bump), its heading's fastest turn, its moves
// backwards, its stop, and the props it pushed.
ride_drive(player, jeep)
{
	player waittill("enter_vehicle", vehicle, seat);
	if (vehicle != jeep)
	{
		ride_say("the player boarded another vehicle");
		return;
	}
	props = getentarray("yard_prop", "targetname");
	rest = [];
	near = [];
	woken = [];
	for (i = 0; i < props.size; i++)
	{
		rest[i] = props[i].origin;
		near[i] = false;
		woken[i] = 0;
	}
	ride_say("the player drives the jeep, seat " + seat);
	player thread ride_notify("exit_vehicle", "jeep");
	last = jeep.origin;
	lastyaw = jeep.angles[1];
	floorlow = 1000;
	floorhigh = -1000;
	ramp = 0;
	pitch = 0;
	roll = 0;
	turn = 0;
	turnat = jeep.origin;
	backwards = 0;
	fastest = 0;
	moved = 0;
	still = 0;
	stops = 0;
	level.ride_jeep_out = undefined;
	for (frame = 0; !isdefined(level.ride_jeep_out); frame++)
	{
		wait 0.05;
		at = jeep.origin;
		a = jeep.angles;
		step = at - last;
		forward = anglestoforward((0, a[1], 0));
		along = step[0] * forward[0] + step[1] * forward[1];
		if (along < -0.5)
			backwards -= along;
		if (along > fastest)
			fastest = along;
		moved += length(ride_flat(step));
		// A prop that has come to rest is handed back to the level as a standing model, which the
		// jeep's body meets as it would a wall; one the jeep comes up to is launched afresh (no push),
		// and again each half second while the jeep is by it, so that it is a body the jeep can push
		// rather than one that has fallen asleep in its way.
		for (i = 0; i < props.size; i++)
		{
			d = distance(props[i].origin, at);
			if (d < 110)
				near[i] = true;
			if (d < 160 && frame >= woken[i])
			{
				props[i] physicslaunch();
				woken[i] = frame + 10;
			}
		}
		onramp = at[0] > -190 && at[0] < 150 && at[1] > 450 && at[1] < 670;
		if (onramp && at[2] > ramp)
			ramp = at[2];
		if (!onramp)
		{
			if (at[2] < floorlow)
				floorlow = at[2];
			if (at[2] > floorhigh)
				floorhigh = at[2];
		}
		if (onramp && abs(angleclamp180(a[0])) > pitch)
			pitch = abs(angleclamp180(a[0]));
		if (abs(angleclamp180(a[2])) > roll)
			roll = abs(angleclamp180(a[2]));
		t = abs(angleclamp180(a[1] - lastyaw)) * 20;
		if (t > turn)
		{
			turn = t;
			turnat = at;
		}
		if (moved > 100 && length(step) < 0.05)
			still++;
		else
			still = 0;
		if (still == 10)
		{
			stops++;
			ride_say("the jeep at a stop at " + int(at[0]) + " " + int(at[1]) + ", " + int(moved) + " units driven");
		}
		last = at;
		lastyaw = a[1];
		if (frame % 5 == 0)
			ride_say("the jeep at " + int(at[0]) + " " + int(at[1]) + " " + int(at[2]) + " yaw " + int(angleclamp180(a[1])) + " pitch " + int(angleclamp180(a[0])) + " roll " + int(angleclamp180(a[2])));
	}
	ride_say("the jeep drove " + int(moved) + " units, " + int(backwards) + " of them backwards, at most " + int(fastest * 20) + " units a second");
	ride_say("the jeep on the floor between heights " + int(floorlow) + " and " + int(floorhigh) + ", up the ramp to height " + int(ramp) + ", pitching " + int(pitch) + " degrees on it, rolling " + int(roll));
	ride_say("the jeep's fastest turn " + int(turn) + " degrees a second at " + int(turnat[0]) + " " + int(turnat[1]));
	pushed = 0;
	farthest = 0;
	for (i = 0; i < props.size; i++)
	{
		d = distance(props[i].origin, rest[i]);
		if (!near[i])
			continue;
		if (d > 8)
		{
			pushed++;
			ride_say("the jeep pushed the prop at " + int(rest[i][0]) + " " + int(rest[i][1]) + " " + int(d) + " units");
		}
		if (d > farthest)
			farthest = d;
	}
	ride_say("the jeep pushed " + pushed + " props, the farthest " + int(farthest) + " units");
	ride_say("the player out of the jeep, " + stops + " stops");
}

// The player's getting out of the jeep or the helicopter ends the watch of it.
ride_notify(what, vehicle)
{
	self waittill(what);
	if (vehicle == "jeep")
		level.ride_jeep_out = true;
	else
		level.ride_heli_out = true;
}

// The helicopter's flight, watched every server frame until the player gets out.
ride_flight(player, heli)
{
	player waittill("enter_vehicle", vehicle, seat);
	if (vehicle != heli)
	{
		ride_say("the player boarded another vehicle");
		return;
	}
	ride_say("the player flies the helicopter, seat " + seat);
	player thread ride_notify("exit_vehicle", "helicopter");
	heli thread ride_warned();
	heli thread ride_collided();
	start = heli.origin;
	high = 0;
	yawfrom = heli.angles[1];
	yawmost = 0;
	north = -10000;
	last = heli.origin;
	flew = 0;
	landed = 0;
	hovered = 0;
	hoverfrom = start;
	pitchlow = 0;
	pitchhigh = 0;
	rolllow = 0;
	rollhigh = 0;
	level.ride_heli_out = undefined;
	for (frame = 0; !isdefined(level.ride_heli_out); frame++)
	{
		wait 0.05;
		at = heli.origin;
		a = heli.angles;
		if (at[2] > high)
			high = at[2];
		turned = abs(angleclamp180(a[1] - yawfrom));
		if (turned > yawmost)
			yawmost = turned;
		if (at[1] > north)
			north = at[1];
		flew += length(ride_flat(at - last));
		if (high > start[2] + 40 && at[2] < start[2] + 2 && !landed)
		{
			landed = 1;
			ride_say("the helicopter landed at " + int(at[0]) + " " + int(at[1]) + " height " + int(at[2]));
		}
		speed = length(ride_flat(at - last)) * 20;
		// Hovering: up and not moving across the floor.
		if (at[2] > start[2] + 40 && speed < 1)
		{
			if (!hovered)
			{
				hoverfrom = at;
				pitchlow = a[0];
				pitchhigh = a[0];
				rolllow = a[2];
				rollhigh = a[2];
			}
			hovered++;
			p = angleclamp180(a[0]);
			r = angleclamp180(a[2]);
			if (p < pitchlow)
				pitchlow = p;
			if (p > pitchhigh)
				pitchhigh = p;
			if (r < rolllow)
				rolllow = r;
			if (r > rollhigh)
				rollhigh = r;
		}
		if (frame % 10 == 0)
			ride_say("the helicopter at " + int(at[0]) + " " + int(at[1]) + " " + int(at[2]) + " yaw " + int(a[1]) + " pitch " + int(a[0]) + " roll " + int(a[2]) + " speed " + int(speed));
		last = at;
	}
	ride_say("the helicopter flew " + int(flew) + " units, up to height " + int(high) + ", turned " + int(yawmost) + " degrees at most, north to " + int(north));
	ride_say("the helicopter hovered " + hovered + " frames from height " + int(hoverfrom[2]) + ", pitching " + pitchlow + " to " + pitchhigh + ", rolling " + rolllow + " to " + rollhigh);
	ride_say("the player out of the helicopter");
}

ride_warned()
{
	self waittill("veh_predictedcollision", velocity, normal);
	ride_say("the helicopter warned veh_predictedcollision at " + int(self.origin[0]) + " " + int(self.origin[1]) + " " + int(self.origin[2]) + " normal " + int(normal[0]) + " " + int(normal[1]) + " " + int(normal[2]) + " at " + int(length(velocity)) + " units a second");
	wait 1;
	ride_say("the helicopter a second later at " + int(self.origin[1]) + " at " + int(self getspeed()) + " units a second");
}

ride_collided()
{
	self endon("death");
	hits = 0;
	for (;;)
	{
		self waittill("veh_collision", velocity, direction);
		hits++;
		if (hits == 1)
			ride_say("the helicopter veh_collision at " + int(self.origin[0]) + " " + int(self.origin[1]) + " " + int(self.origin[2]));
	}
}

// The truck on its path round the east of the yard to the branch's end, the plane on its curve; the
// second checkpoint while both move, and what the level sees after it.
ride_second_checkpoint()
{
	truck = level.yard_vehicles[2];
	start = getvehiclenode("yard_truck_start", "targetname");
	truck.health = 1000;
	truck attachpath(start);
	truck setswitchnode(getvehiclenode("yard_truck_fork", "targetname"), getvehiclenode("yard_truck_branch", "targetname"));
	truck startpath();
	truck thread ride_truck_end();
	plane = spawnvehicle("sample_yard_plane", "yard_plane", "sample_plane", (-900, -900, 640), (0, 45, 0));
	plane.health = 1000;
	level.yard_vehicles[4] = plane;
	plane setspeedimmediate(40, 20);
	plane setplanegoalpos((-300, -400, 600), (400, -300, 560), (500, 300, 600), 40);
	plane thread ride_plane_end();
	ride_say("the truck sets off on its path, the plane on its curve");
	wait 1.5;
	ride_say("the second checkpoint asked with " + getnumvehicles() + " vehicles, the truck at " + int(truck.origin[0]) + " " + int(truck.origin[1]) + ", the plane at " + int(plane.origin[0]) + " " + int(plane.origin[1]) + " " + int(plane.origin[2]));
	id = savegamenocommit("ride");
	wait 0.05;
	if (!issavesuccessful())
	{
		ride_say("the second checkpoint failed");
		return;
	}
	commitsave(id);
	note("second checkpoint committed");
	ride_say("the second checkpoint committed at " + gettime() + " ms");
	// From here on a run that loads the checkpoint goes on as the saving run did.
	jeep = level.yard_vehicles[1];
	for (second = 1; second <= 8; second++)
	{
		wait 1;
		text = "after the save at " + gettime() + " ms the truck at " + int(truck.origin[0]) + " " + int(truck.origin[1]) + " " + int(truck.origin[2]);
		if (isdefined(plane))
			text = text + ", the plane at " + int(plane.origin[0]) + " " + int(plane.origin[1]) + " " + int(plane.origin[2]);
		text = text + ", the jeep at " + int(jeep.origin[0]) + " " + int(jeep.origin[1]) + " " + int(jeep.origin[2]) + " pitch " + int(angleclamp180(jeep.angles[0])) + " roll " + int(angleclamp180(jeep.angles[2]));
		ride_say(text);
	}
	ride_say("after the save done");
}

ride_truck_end()
{
	self waittill("reached_end_node");
	ride_say("the truck reached_end_node at " + int(self.origin[0]) + " " + int(self.origin[1]) + " at " + gettime() + " ms");
}

ride_plane_end()
{
	self waittill("curve_end");
	ride_say("the plane curve_end at " + int(self.origin[0]) + " " + int(self.origin[1]) + " " + int(self.origin[2]) + " at " + gettime() + " ms");
}

// The wreck (with "sample_yard_wreck" set, as "sample_yard_ride" is): the player is put beside the tank,
// gets in as its driver and, his view turned onto the car north of the ramp, fires its gun at it while the
// level disables the car's windows ("car_glass") and enables every label again. He gets out and, put west
// of the sign on the east wall, shoots its board. A soldier of the squad throws a grenade under the car,
// the level's checkpoint keeps the hurt car in both tables, and the level strikes it once with "doDamage",
// which carries it through its stages to its wreck. Then the player, put beside the jeep, drives it east
// through the two crates in its way. What the level hears of the destructibles ("broken" with the stage's
// text, "damage") is said as a game message, "sample_yard destructibles: ...", ended by a bar, and counted
// in the show's last line.
wreck()
{
	player = wait_for_player();
	while (!isdefined(level.yard_vehicles) || !isdefined(level.yard_vehicles[2]))
		wait 0.05;
	tank = level.yard_vehicles[0];
	jeep = level.yard_vehicles[1];
	car = getent("yard_car", "targetname");
	// The crates are the client's alone (their destructible is client-only): the level neither has nor
	// hears them, and the jeep's crush breaks them on the client.
	sign = getent("yard_sign", "targetname");
	level.wreck_breaks = 0;
	level.wreck_hits = 0;
	car thread wreck_heard("the car");
	sign thread wreck_heard("the sign");
	tank thread wreck_tank_fire();

	// Beside the tank's left side (-x as it faces north), facing it.
	player setorigin(tank.origin + (-80, 0, 0));
	player setplayerangles((20, 0, 0));
	wreck_say("the player beside the tank");
	player waittill("enter_vehicle", vehicle, seat);
	if (vehicle != tank)
	{
		wreck_say("the player boarded another vehicle");
		return;
	}
	wreck_say("the player drives the tank, seat " + seat);
	// His view onto the car's body low down, which the turret follows (its gun pitches short of the view).
	to = car.origin + (0, 0, 8) - tank gettagorigin("tag_flash");
	view = vectortoangles(to);
	player setplayerangles((view[0], view[1], 0));

	// The windows out of play and back while the gun fires.
	wait 1;
	disabledestructiblepieces("car_glass");
	wreck_say("car_glass disabled");
	wait 1;
	enablealldestructiblepieces();
	wreck_say("every label enabled");

	player waittill("exit_vehicle");
	wreck_say("the player out of the tank");
	// West of the sign on the east wall, facing its board, which he shoots.
	player setorigin((760, 200, 0));
	view = vectortoangles(sign.origin + (0, 0, -12) - (760, 200, 60));
	player setplayerangles((view[0], view[1], 0));
	wreck_say("the player facing the sign");
	// A grenade under the car, thrown by the first of the squad still standing.
	thrower = undefined;
	for (i = 0; i < level.allies.size; i++)
	{
		if (isalive(level.allies[i]))
		{
			thrower = level.allies[i];
			break;
		}
	}
	if (isdefined(thrower))
	{
		thrower magicgrenade(car.origin + (-100, -60, 40), car.origin + (-20, -40, 0), 1.5);
		wreck_say("a grenade thrown at the car");
	}
	// The checkpoint with the car hurt by the grenade, its hood in its second stage: both tables keep it.
	wait 2;
	id = savegamenocommit("wreck");
	wait 0.05;
	if (!issavesuccessful())
	{
		wreck_say("the checkpoint failed");
		return;
	}
	commitsave(id);
	wreck_say("the checkpoint committed");
	// From here on a run that loads the checkpoint goes on as the saving run did.
	wait 1;
	car dodamage(100, car.origin + (0, -100, 20), player, 0, "explosive");
	wreck_say("the car struck with doDamage");

	// Beside the jeep's driver door (its left, +y), facing it; east through the crates.
	wait 1;
	player setorigin(jeep.origin + (0, 60, 0));
	player setplayerangles((20, -90, 0));
	wreck_say("the player beside the jeep");
	player waittill("enter_vehicle", vehicle, seat);
	wreck_say("the player drives the jeep, seat " + seat);
	player waittill("exit_vehicle");
	wreck_say("the player out of the jeep at " + int(jeep.origin[0]) + " " + int(jeep.origin[1]));
	// Then the car is set alight: the burn reaches every piece, the body burns down to its wreck, which the
	// client shows burning for six seconds.
	car dodamage(250, car.origin + (0, -100, 20), player, 0, "burned");
	wreck_say("the car set alight with doDamage");

	// The wreck has burnt out and the props have settled.
	wait 7;
	wreck_say("the wreck done: " + level.wreck_breaks + " breaks, " + level.wreck_hits + " hits");
}

wreck_say(text)
{
	iprintln("sample_yard destructibles: " + gettime() + " ms: " + text + " |");
}

// The tank fires its gun whenever its driver pulls the trigger; its turret follows where he looks.
wreck_tank_fire()
{
	self endon("death");
	for (shots = 1;; shots++)
	{
		self waittill("turret_fire", driver);
		self fireweapon();
		if (shots == 1)
		{
			aim = self gettagangles("tag_flash");
			to = vectortoangles(getent("yard_car", "targetname").origin + (0, 0, 22) - self gettagorigin("tag_flash"));
			wreck_say("the tank fired, its gun " + int(abs(angleclamp180(aim[1] - to[1]))) + " degrees off the car, pitch " + int(aim[0]) + " to " + int(to[0]));
		}
	}
}

// A destructible's stages broken (the stage's text) and the blows it took.
wreck_heard(name)
{
	self thread wreck_breaks(name);
	for (;;)
	{
		self waittill("damage", amount, attacker, direction, point, mod);
		level.wreck_hits++;
		wreck_say(name + " damage " + amount + " by " + mod);
	}
}

wreck_breaks(name)
{
	for (;;)
	{
		self waittill("broken", text);
		level.wreck_breaks++;
		wreck_say(name + " broken " + text);
	}
}

// The whole yard (with "sample_yard_full" set, as the start menu's choice of the yard sets it through
// sample_yard.cfg): the fight, the door and the first checkpoint as ever, and then the rest of the yard's
// shows one after the other. The player is put beside the tank, gets in, fires its gun at the car while
// the level takes the car's windows out of play and back, drives north over the ramp, where a soldier of
// the squad stands in the tank's way, and gets out; meanwhile the convoy plays (the truck on its path with
// its gunner firing, the plane's roll, the helicopter's hover and landing), the truck parking in the
// yard's south-east at its end. A soldier throws a grenade under the car and the level strikes it; the
// player drives the jeep east through the crates, and the car is set alight. Then the player flies a
// helicopter set down in the open: up, round, a hover, north at the wall and down. The second checkpoint
// follows, and eight seconds later the level's last lines and its end, back to the main menu. Each step is a game message,
// "sample_yard full: ...", ended by a bar, and a short note in "sample_yard_events".
full()
{
	player = wait_for_player();
	while (!isdefined(level.yard_vehicles) || !isdefined(level.yard_vehicles[2]))
		wait 0.05;
	tank = level.yard_vehicles[0];
	jeep = level.yard_vehicles[1];
	car = getent("yard_car", "targetname");
	level.wreck_breaks = 0;
	level.wreck_hits = 0;
	level.full_rides = 0;
	car thread wreck_heard("the car");
	tank thread wreck_tank_fire();
	full_wait_for("checkpoint committed", "checkpoint failed");
	full_say("the first checkpoint in with " + getnumvehicles() + " vehicles");

	// Beside the tank's left side (-x as it faces north), facing it.
	player setorigin(tank.origin + (-80, 0, 0));
	player setplayerangles((20, 0, 0));
	full_say("the player beside the tank");
	player waittill("enter_vehicle", vehicle, seat);
	if (vehicle != tank)
	{
		full_say("the player boarded another vehicle");
		return;
	}
	level.full_rides++;
	full_step("tank boarded");
	level thread convoy();
	// His view onto the car's body low down, which the turret follows.
	to = car.origin + (0, 0, 8) - tank gettagorigin("tag_flash");
	view = vectortoangles(to);
	player setplayerangles((view[0], view[1], 0));
	wait 1;
	disabledestructiblepieces("car_glass");
	full_say("car_glass disabled");
	wait 1;
	enablealldestructiblepieces();
	full_say("every label enabled");
	player waittill("exit_vehicle");
	at = tank.origin;
	full_step("out of the tank at " + int(at[0]) + " " + int(at[1]));

	// Beside the jeep's driver door (its left, +y), facing it, away from the car.
	player setorigin(jeep.origin + (0, 60, 0));
	player setplayerangles((20, -90, 0));
	full_say("the player beside the jeep");
	if (!isdefined(level.yard_convoy_done))
		level waittill("yard_convoy_done");
	full_step("convoy over");
	// The first soldier still standing, of the squad or else of the enemy, throws it.
	thrower = undefined;
	soldiers = [];
	for (i = 0; i < level.allies.size; i++)
		soldiers[soldiers.size] = level.allies[i];
	for (i = 0; i < level.axis.size; i++)
		soldiers[soldiers.size] = level.axis[i];
	for (i = 0; i < soldiers.size; i++)
	{
		if (isalive(soldiers[i]))
		{
			thrower = soldiers[i];
			break;
		}
	}
	if (isdefined(thrower))
	{
		thrower magicgrenade(car.origin + (-100, -60, 40), car.origin + (-20, -40, 0), 1.5);
		full_say("a grenade thrown at the car by the " + thrower.team);
		// The player turns to watch it go off, and back to the jeep's door once the car is struck.
		player setplayerangles(vectortoangles(car.origin + (0, 0, 20) - (player.origin + (0, 0, 60))));
	}
	wait 3;
	car dodamage(100, car.origin + (0, -100, 20), player, 0, "explosive");
	full_say("the car struck with doDamage");
	player setplayerangles((20, -90, 0));
	player waittill("enter_vehicle", vehicle, seat);
	if (vehicle != jeep)
	{
		full_say("the player boarded another vehicle");
		return;
	}
	level.full_rides++;
	full_step("jeep boarded");
	player waittill("exit_vehicle");
	full_step("out of the jeep at " + int(jeep.origin[0]) + " " + int(jeep.origin[1]));
	car dodamage(250, car.origin + (0, -100, 20), player, 0, "burned");
	full_say("the car set alight with doDamage");

	// Set down in the open south of the yard, on its wheels; the player beside its left side.
	heli = spawnvehicle("sample_yard_ride_helicopter", "yard_ride_helicopter", "sample_helicopter", (200, -420, 72), (0, 90, 0));
	heli.health = 1000;
	level.yard_vehicles[5] = heli;
	heli makevehicleusable();
	player setorigin((heli.origin[0] - 80, heli.origin[1], 0));
	player setplayerangles((20, 0, 0));
	full_say("the player beside the helicopter");
	ride_flight(player, heli);
	if (isdefined(level.ride_heli_out))
	{
		level.full_rides++;
		full_step("out of the helicopter at " + int(heli.origin[0]) + " " + int(heli.origin[1]));
	}
	full_second_checkpoint(player);
}

full_say(text)
{
	iprintln("sample_yard full: " + gettime() + " ms: " + text + " |");
}

// A step of the whole yard: a game message and a note.
full_step(text)
{
	note("full: " + text);
	full_say(text);
}

full_wait_for(done, failed)
{
	for (;;)
	{
		events = getdvar("sample_yard_events");
		if (issubstr(events, done) || issubstr(events, failed))
			return;
		wait 0.05;
	}
}

// The second checkpoint with the level's vehicles standing where the yard left them, the car burnt out
// and the props at rest; then eight seconds of what the level sees (which a run that loads the checkpoint
// sees alike), its last lines and the end of the level, back to the main menu.
full_second_checkpoint(player)
{
	wait 1;
	full_say("the second checkpoint asked with " + getnumvehicles() + " vehicles");
	id = savegamenocommit("full");
	wait 0.05;
	if (!issavesuccessful())
	{
		full_step("second checkpoint failed");
		return;
	}
	commitsave(id);
	full_step("second checkpoint committed");
	// From here on a run that loads the checkpoint goes on as the saving run did.
	props = getentarray("yard_prop", "targetname");
	for (second = 1; second <= 8; second++)
	{
		wait 1;
		text = "after the save";
		for (i = 0; i < level.yard_vehicles.size; i++)
		{
			v = level.yard_vehicles[i];
			if (isdefined(v))
				text = text + ", " + v.targetname + " at " + int(v.origin[0]) + " " + int(v.origin[1]) + " " + int(v.origin[2]);
		}
		lowest = 100000;
		for (i = 0; i < props.size; i++)
		{
			if (props[i].origin[2] < lowest)
				lowest = props[i].origin[2];
		}
		text = text + ", " + props.size + " props, lowest " + int(lowest);
		full_say(text);
	}
	full_say(level.yard_shots + " shots, " + level.yard_deaths + " deaths, " + level.wreck_breaks + " breaks, " + level.wreck_hits + " hits on the car, " + level.yard_prop_hits + " prop hits, " + level.full_rides + " rides, " + getnumvehicles() + " vehicles");
	full_step("the yard done");
	for (i = 0; i < level.yard_notes.size; i++)
		iprintln("sample_yard events: " + level.yard_notes[i] + " |");
	// No level follows the yard: the game goes back to the main menu.
	changelevel("");
}
