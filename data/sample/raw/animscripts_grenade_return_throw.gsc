// Throwing a grenade back: the soldier takes it into his hand and lets it go halfway through the throw.
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	self setflaggedanimknoball("throwanim", %ai_grenade_throw, %root, 1, 0.1);
	self pickupgrenade();
	self waittillmatch("throwanim", "halfway");
	self throwgrenade();
	self waittillmatch("throwanim", "end");
}
