// Moving along a path: the code steers the soldier and takes the distance of each frame from the root
// motion of his animation, a walk or a run by the move mode. A new mode while the script runs comes as
// "movemode".
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	for (;;)
	{
		if (self.movemode == "run")
			self setanimknoball(%ai_run_f, %root, 1, 0.2);
		else
			self setanimknoball(%ai_walk_f, %root, 1, 0.2);
		self waittill("movemode");
	}
}
