// The sample disc has no soldiers; its soldiers' anim script names the tree every actor's animations
// come from, so the level loads it.
#using_animtree("generic_human");

main()
{
	self.sample_idle = %ai_stand_idle;
}
