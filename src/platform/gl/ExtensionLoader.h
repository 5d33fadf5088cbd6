#pragma once
// The extension loader: it initialises itself once, with the GL context current
// at its first successful initialisation, and keeps the flags found then for
// the rest of the run.

// Initialises the loader when it is not yet; true when it is initialised.
// Without a current context nothing happens and the result is false.
bool glLoaderInit();
// Whether the extension was reported; the first query initialises the loader.
// False while the loader is not initialised (no context was current).
bool glLoaderHasExtension(const char* name);
bool glLoaderInitialised();
