// The level's script structs: the map's script_struct blocks become structs made here, and each one is
// kept in level.struct.
initstructs()
{
	level.struct = [];
}

createstruct()
{
	struct = spawnstruct();
	level.struct[level.struct.size] = struct;
	return struct;
}
