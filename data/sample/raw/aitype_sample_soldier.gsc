// The sample level's soldier: a body with the tags a soldier sees and shoots from.
main()
{
	self setmodel("sample_level_soldier");
}

precache()
{
	precachemodel("sample_level_soldier");
}

spawner()
{
}
