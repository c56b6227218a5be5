// Manning a mounted gun: the gunner's body is placed behind the gun from the turret grid (rows by height,
// columns by the gun's yaw), and he fires whenever the gun wants to, a shot per tenth of a second. Each
// shot is told to the turret as "turret_fire".
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	self setturretanim(%ai_turret);
	self setanimknoball(%ai_turret, %root, 1, 0.2);
	turret = self getturret();
	if (!isdefined(turret))
		return;
	for (;;)
	{
		if (turret isfiringturret())
		{
			turret shootturret();
			turret notify("turret_fire");
		}
		wait 0.1;
	}
}
