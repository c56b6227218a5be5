// The yard's client script: a wind loop over the yard on a client-only slot, and a client-only marker at
// the platform's foot that the script finds again by its name.
main()
{
	wind = spawnfakeent(0);
	playloopsound(0, wind, "sample_yard_wind", 1);
	setfakeentorg(0, wind, (200, 0, 256));

	marker = spawn(0, (200, 0, 0), "script_origin");
	marker.targetname = "sample_client_marker";
	level.sample_marker = getent(0, "sample_client_marker", "targetname");
	playsound(0, "sample_marker_ping", level.sample_marker.origin);
}
