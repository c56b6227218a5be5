// The sample level's client script: a hum and a looping wisp of smoke over the water pit, both on
// client-only slots, a client-only marker over the crates that the script finds again by its name, and a
// client-only crate that rises and rings once its move is done.
main()
{
	level.sample_fx = loadfx("sample_smoke");

	hum = spawnfakeent(0);
	playloopsound(0, hum, "sample_pit_hum", 2);
	setfakeentorg(0, hum, (512, 512, 32));

	smoke = spawnfakeent(0);
	playloopedfx(0, smoke, level.sample_fx, 3, (512, 512, 0), 2000);

	marker = spawn(0, (260, 200, 64), "script_origin");
	marker.targetname = "sample_client_marker";
	level.sample_marker = getent(0, "sample_client_marker", "targetname");
	playfx(0, level.sample_fx, level.sample_marker.origin);
	playsound(0, "sample_marker_ping", level.sample_marker.origin);

	crate = spawn(0, (300, 200, 16), "script_model");
	crate thread sample_crate_rises();
}

sample_crate_rises()
{
	self moveto((300, 200, 48), 0.1);
	self waittill("movedone");
	playsound(0, "sample_crate_risen", self.origin);
}
