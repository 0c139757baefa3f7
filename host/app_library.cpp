#include "app_library.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace {
using EntryFunction = int (*)(int, char **);
constexpr const char *kEntrySymbol = "quillmarsh_app_main";

std::string executableFolder() {
#ifdef _WIN32
    char buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    std::string path(buffer, n);
    return path.substr(0, path.find_last_of("\\/"));
#else
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        return ".";
    }
    std::string path(buffer, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
#endif
}
} // namespace

std::string AppLibrary::defaultPath() {
#ifdef _WIN32
    return executableFolder() + "\\data\\app.so";
#else
    return executableFolder() + "/data/app.so";
#endif
}

int AppLibrary::run(const std::string &libraryPath, const std::string &programName,
                    const std::vector<std::string> &arguments) {
#ifdef _WIN32
    HMODULE handle = LoadLibraryA(libraryPath.c_str());
    if (!handle) {
        std::fprintf(stderr, "Cannot load %s (error %lu)\n", libraryPath.c_str(), GetLastError());
        return 1;
    }
    // Through the generic function pointer type, which any function pointer may be cast to.
    auto entry =
        reinterpret_cast<EntryFunction>(reinterpret_cast<void (*)()>(GetProcAddress(handle, kEntrySymbol)));
#else
    // Functions are bound at their first call: a command-line call uses few of the library's.
    void *handle = dlopen(libraryPath.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "Cannot load %s: %s\n", libraryPath.c_str(), dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<EntryFunction>(dlsym(handle, kEntrySymbol));
#endif
    if (!entry) {
        std::fprintf(stderr, "%s has no entry %s\n", libraryPath.c_str(), kEntrySymbol);
        return 1;
    }
    // The entry takes a C command line; its texts live as long as this call.
    std::vector<std::string> texts{programName};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    // The library stays loaded until the process ends.
    return entry(static_cast<int>(texts.size()), argv.data());
}
