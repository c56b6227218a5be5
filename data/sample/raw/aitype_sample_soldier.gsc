// The sample level's soldier: a crate stands in for his body, so that he has an animated object to
// think with.
main()
{
	self setmodel("sample_level_crate");
}

precache()
{
	precachemodel("sample_level_crate");
}

spawner()
{
}
