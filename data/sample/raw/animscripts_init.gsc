// Every actor's animations come from the soldiers' anim tree, which this script names so that the level
// loads it whatever else its soldiers run.
#using_animtree("generic_human");

main()
{
	self.sample_idle = %ai_stand_idle;
}
