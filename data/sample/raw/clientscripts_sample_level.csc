// The sample level's client script: a hum and a looping wisp of smoke over the water pit, both on
// client-only slots, a client-only marker over the crates that the script finds again by its name, a
// client-only crate that rises and rings once its move is done, and the omni light over the pit (the map's
// light 2; light 1, the spot over the crates, is the server's) carried by a client-only entity, flickering.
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

	pit_light = spawn(0, (512, 512, 160), "script_origin");
	pit_light makelight(2);
	pit_light thread sample_pit_light_flickers();
}

sample_crate_rises()
{
	self moveto((300, 200, 48), 0.1);
	self waittill("movedone");
	playsound(0, "sample_crate_risen", self.origin);
}

// The light dips to two fifths of its compiled intensity for a tenth of a second, then shines fully for
// three tenths, over and over.
sample_pit_light_flickers()
{
	full = self getlightintensity();
	for (;;)
	{
		self setlightintensity(full * 0.4);
		wait 0.1;
		self setlightintensity(full);
		wait 0.3;
	}
}
