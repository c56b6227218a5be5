// The sample disc has no soldiers: every AI anim script it must carry is this one, which does nothing.
main()
{
}
