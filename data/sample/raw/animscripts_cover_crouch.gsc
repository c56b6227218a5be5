// At a low cover node: the soldier crouches behind it, aiming over it.
#using_animtree("generic_human");

main()
{
	self setanimknoball(%ai_crouch_aim, %root, 1, 0.3);
}
