// Filled in by its change.
