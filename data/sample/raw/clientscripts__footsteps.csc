// A footstep of a character: the step sound of the ground it stands on, at the foot.
playFootstep(localClientNum, pos, surface, burning)
{
	playsound(localClientNum, "step_run_" + surface, pos);
}
