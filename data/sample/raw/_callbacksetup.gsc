// The callbacks the game runs on level and player events. Each one appends its event to the dvar
// "sample_callbacks", so one can tell which ran and in what order.
CodeCallback_StartGameType()
{
	note_callback("startgametype");
}

CodeCallback_SaveRestored()
{
	note_callback("saverestored");
}

CodeCallback_PlayerConnect()
{
	note_callback("connect");
	self.sample_connected = true;
	self thread spawn_player_on_begin();
}

// Once the player's client has loaded the level he plays, at the map's spawn point. A player restored from
// a save is not connected anew, so this runs only for a fresh connection.
spawn_player_on_begin()
{
	self endon("disconnect");
	self waittill("begin");
	spot = getent("info_player_deathmatch", "classname");
	self.sessionstate = "playing";
	self spawn(spot.origin, spot.angles);
	note_callback("spawn");
}

CodeCallback_PlayerDisconnect()
{
	note_callback("disconnect");
}

CodeCallback_PlayerDamage(eInflictor, eAttacker, iDamage, iDFlags, sMeansOfDeath, sWeapon, vPoint, vDir, sHitLoc, iModelIndex, timeOffset)
{
	note_callback("damage");
}

CodeCallback_PlayerKilled(eInflictor, eAttacker, iDamage, sMeansOfDeath, sWeapon, vDir, sHitLoc, timeOffset, deathAnimDuration)
{
	note_callback("killed");
}

CodeCallback_PlayerRevive()
{
	note_callback("revive");
}

CodeCallback_PlayerLastStand(eInflictor, eAttacker, iDamage, sMeansOfDeath, sWeapon, vDir, sHitLoc, timeOffset, deathAnimDuration)
{
	note_callback("laststand");
}

CodeCallback_LevelNotify(name)
{
	note_callback(name);
}

note_callback(name)
{
	setdvar("sample_callbacks", getdvar("sample_callbacks") + " " + name);
}
