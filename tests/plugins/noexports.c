/* A shared object that exports no plug-in function at all. */
__attribute__((visibility("hidden"))) int FixtureNothing(void) { return 0; }
