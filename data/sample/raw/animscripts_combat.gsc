// Fighting in the open: the soldier stands aiming while the code turns him to his enemy. The shots are
// the level's to fire.
#using_animtree("generic_human");

main()
{
	self setanimknoball(%ai_stand_aim, %root, 1, 0.2);
}
