/* A library that is no plug-in: it has no ZEFAPluginMain. */
int NotAPluginMain(void) { return 0; }
