// Preloaded into every process of a sanitizer run (tests/CMakeLists.txt). Mesa's GL loader unloads
// its DRI driver (dri/swrast_dri.so under the virtual X server) when the window's GL display goes;
// what the driver still held then turns into leaks whose frames LeakSanitizer can no longer name,
// as the driver is gone by the time it checks. Kept loaded, the driver's data still reaches what it
// allocated, as in any library loaded for the life of the process, and a leak in it would be named.
// Every other library is unloaded as usual.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

static int isDriDriver(const char *path) {
    const char *suffix = "_dri.so";
    const size_t length = strlen(path);
    return strstr(path, "/dri/") != NULL && length > strlen(suffix) &&
           strcmp(path + length - strlen(suffix), suffix) == 0;
}

int dlclose(void *handle) {
    struct link_map *library = NULL;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &library) == 0 && library != NULL && isDriDriver(library->l_name)) {
        return 0;
    }
    int (*unload)(void *) = (int (*)(void *))dlsym(RTLD_NEXT, "dlclose");
    return unload(handle);
}
