// Standing still. When the path ends in a moment (move mode "stop_soon") the soldier first plays his stop
// out of the run while the code eases him onto the end of the path.
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	if (self.movemode == "stop_soon")
	{
		self setflaggedanimknoball("stopanim", %ai_run_stop, %root, 1, 0.2);
		self waittillmatch("stopanim", "end");
	}
	self setanimknoball(%ai_stand_idle, %root, 1, 0.3);
}
