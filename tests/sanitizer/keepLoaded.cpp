// Linked into the program of the sanitizer build only: no library is
// unloaded before the process ends. At exit SDL closes the X display and
// Mesa then unloads its GL driver; what the driver still held would be
// reported as leaks whose frames lie in an unloaded module, which no
// suppression can name. Kept loaded, that memory stays reachable, and the
// leak check reports only what the program itself lost.
#include <dlfcn.h>

extern "C" int dlclose(void*) noexcept { return 0; }
