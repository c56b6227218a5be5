// The AI anim script of a situation the sample disc's soldiers never meet (flash bangs, concealment, the
// cover types its levels do not place): it does nothing.
main()
{
}
