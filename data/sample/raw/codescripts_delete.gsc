// Run on an entity that the game frees with a delay; the sample levels have nothing to do first.
main()
{
}
