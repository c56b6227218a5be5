// A hit: the pain animation plays out, then the soldier goes back to what he was doing.
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	self setflaggedanimknoball("painanim", %ai_pain, %root, 1, 0.1);
	self waittillmatch("painanim", "end");
}
