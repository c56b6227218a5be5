// The sample disc's level script: it starts the shared level set-up, finds the level's entities by their
// names, moves and marks some of them, and starts a heartbeat that the level can end with a notify.
main()
{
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

	level thread heartbeat(3);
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
