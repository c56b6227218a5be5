// Nowhere to run from a grenade: the soldier crouches low where he is.
#using_animtree("generic_human");

main()
{
	self setanimknoball(%ai_crouch_aim, %root, 1, 0.2);
}
