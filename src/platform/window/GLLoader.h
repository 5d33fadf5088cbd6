#pragma once
// The extension loader: the GL version and the extension flags of the
// implementation, found once with the context current at the first use and
// kept for the whole run. Entry points come from libepoxy.

// Initialises with the current context; does nothing once initialised.
// False while no context is current (the loader stays uninitialised).
bool glLoaderInit();
bool glLoaderReady();
// major * 10 + minor (45 for 4.5); 0 before initialisation.
int glLoaderVersion();
// These initialise the loader on first use when a context is current.
bool glLoaderHasVersion(int major, int minor);
bool glLoaderHasExtension(const char* name);
