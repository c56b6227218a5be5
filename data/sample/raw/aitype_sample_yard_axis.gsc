// An enemy soldier of the yard level: a rifle, two grenades and a body with the tags a soldier aims,
// shoots and throws from.
main()
{
	self setmodel("sample_yard_soldier");
	self.team = "axis";
	self.weapon = "sample_rifle";
	self.grenadeweapon = "sample_frag";
	self.grenadeammo = 2;
	self.health = 100;
}

precache()
{
	precachemodel("sample_yard_soldier");
	precacheitem("sample_rifle");
	precacheitem("sample_frag");
}

spawner()
{
}
