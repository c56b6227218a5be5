// The client game's callbacks on the sample disc: each keeps a note of what the client game told it in
// level fields, which the level's own client script can read.
statechange(localClientNum, system, newState)
{
	level.client_system_state = newState;
}

maprestart()
{
	level.client_restarts = 1;
}

localclientconnect(localClientNum)
{
	level.local_client = localClientNum;
}

localclientdisconnect(localClientNum)
{
	level.local_client = undefined;
}

entityspawned(localClientNum)
{
}

scriptmodelspawned(localClientNum, ent, exploderNum)
{
}

callback_activate_exploder(exploderNum)
{
	level.client_exploder = exploderNum;
}

callback_deactivate_exploder(exploderNum)
{
	level.client_exploder = undefined;
}

level_notify(name)
{
	level notify(name);
}
