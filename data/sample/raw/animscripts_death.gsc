// Dying: the death animation plays out; when the script ends the soldier becomes a corpse.
#using_animtree("generic_human");

main()
{
	self setflaggedanimknoball("deathanim", %ai_death, %root, 1, 0.1);
	self waittillmatch("deathanim", "end");
}
