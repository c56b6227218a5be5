// At a high cover node: the soldier stands behind it, aiming past it.
#using_animtree("generic_human");

main()
{
	self setanimknoball(%ai_stand_aim, %root, 1, 0.3);
}
