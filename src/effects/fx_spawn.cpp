// Filled in by the effects system's build-up.
