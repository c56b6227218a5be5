// Dying: the death animation starts and the soldier falls as a ragdoll from the pose he died in; when the
// script ends he becomes a corpse.
#using_animtree("generic_human");

main()
{
	self setflaggedanimknoball("deathanim", %ai_death, %root, 1, 0.1);
	self startragdoll();
	self waittillmatch("deathanim", "end");
}
