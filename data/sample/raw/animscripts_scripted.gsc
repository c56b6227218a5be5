// Scripted animations: nothing to set up on the sample disc.
init()
{
}

main()
{
}
