// The sample disc's level script: it starts the shared level set-up, finds the level's entities by their
// names, moves and marks some of them, runs the door and the lift off a chain of triggers, and starts a
// heartbeat that the level can end with a notify; a HUD message counts down and a waypoint marks the door.
main()
{
	precacheRumble("sample_explosion_wii");
	precacheRumble("sample_shot_wii");
	// The door's waypoint icon.
	precacheShader("objective");
	// The level's client script plays this effect.
	loadfx("sample_smoke");
	maps\_load::main();
	level.sample_started = true;

	// The door's pivot rises a little; the lift's top is marked ready.
	pivot = getent("door_pivot", "targetname");
	pivot.origin = pivot.origin + (0, 0, 32);
	lift = getent("lift_top", "targetname");
	lift.script_noteworthy = "ready";

	// Each loose crate counts the crates of its name.
	crates = getentarray("loose_crate", "targetname");
	for (i = 0; i < crates.size; i++)
		crates[i].count = crates.size;
	level.sample_entities = getentarray().size;

	level thread door_and_lift();
	level thread heartbeat(3);
	level thread door_hud();
}

// A message at the top of the screen counts down the level's first minute, and a waypoint with the
// objective icon marks the door.
door_hud()
{
	message = newhudelem();
	message.x = 320;
	message.y = 60;
	message.alignx = "center";
	message.label = &"SAMPLE_LEVEL_DOOR_TIMER";
	message settimer(60);
	level.sample_message = message;

	marker = newhudelem();
	marker settargetent(getent("door", "targetname"));
	marker setwaypoint(false, "objective");
	level.sample_marker = marker;
}

// The first trigger of the chain opens the door; once it is open the second sets the lift going up with
// its crate, and back down once it has arrived.
door_and_lift()
{
	door = getent("door", "targetname");
	lift = getent("lift", "targetname");
	crate = getent("lift_crate", "targetname");
	crate linkto(lift);
	chain_door = getent("chain_door", "targetname");
	chain_lift = getent("chain_lift", "targetname");
	level thread pull_chain(chain_door);

	chain_door waittill("trigger");
	door rotateyaw(90, 1, 0.25, 0.25);
	door waittill("rotatedone");
	door.count = 1;
	level thread pull_chain(chain_lift);

	chain_lift waittill("trigger");
	lift moveto(lift.origin + (0, 0, 128), 2, 0.5, 0.5);
	lift waittill("movedone");
	lift.count = 1;
	lift moveto(lift.origin - (0, 0, 128), 2);
	lift waittill("movedone");
	lift.count = 2;
}

// Sets the trigger off half a second from now, as a player walking into it would.
pull_chain(trigger)
{
	wait 0.5;
	trigger notify("trigger", level);
}

heartbeat(count)
{
	level endon("sample_end");
	for (i = 0; i < count; i++)
	{
		level notify("heartbeat", i);
		wait 1;
	}
}
