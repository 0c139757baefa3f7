// Preloaded into every process of a sanitizer run (tests/CMakeLists.txt). Beside AddressSanitizer,
// GCC's UndefinedBehaviorSanitizer run-time hands the log_path of UBSAN_OPTIONS to AddressSanitizer's
// copy of __sanitizer_set_report_path, which comes first in the symbol lookup, and keeps writing its
// own reports to standard error, where a test that reads a child's output can swallow them. This
// gives the run-time's own copy that log_path, so its reports go to <log_path>.<pid> as documented.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

// The value of the last "log_path=" in a sanitizer options text ("a=1:log_path=/x:b=2"), copied
// into path; 0 without one.
static int lastLogPath(const char *options, char *path, size_t size) {
    const char *key = "log_path=";
    int found = 0;
    for (const char *at = strstr(options, key); at != NULL; at = strstr(at + 1, key)) {
        if (at != options && at[-1] != ':') {
            continue;
        }
        const char *value = at + strlen(key);
        const size_t length = strcspn(value, ":");
        if (length == 0 || length >= size) {
            continue;
        }
        memcpy(path, value, length);
        path[length] = '\0';
        found = 1;
    }
    return found;
}

__attribute__((constructor)) static void sendUndefinedBehaviorReportsToLogPath(void) {
    const char *options = getenv("UBSAN_OPTIONS");
    char path[PATH_MAX];
    if (options == NULL || !lastLogPath(options, path, sizeof path)) {
        return;
    }
    // Only a program built with the sanitizer has its run-time loaded; others are left alone.
    void *runtime = dlopen("libubsan.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (runtime == NULL) {
        return;
    }
    void (*setReportPath)(const char *) = (void (*)(const char *))dlsym(runtime, "__sanitizer_set_report_path");
    if (setReportPath != NULL) {
        setReportPath(path);
    }
    dlclose(runtime);
}
