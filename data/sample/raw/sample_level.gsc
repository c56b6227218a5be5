// The sample disc's level script: it starts the shared level set-up and a heartbeat that the level can
// end with a notify.
main()
{
	maps\_load::main();
	level.sample_started = true;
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
