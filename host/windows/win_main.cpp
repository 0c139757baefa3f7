// The Windows entry of the host: a GUI-subsystem program that borrows its parent's console,
// answers --help and --version itself and otherwise hands the UTF-8 arguments to the library.
#include "../app_library.h"
#include "../host_texts.h"

#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Text that does not convert (such as a lone surrogate) gives the empty text.
std::string WideToUtf8(const wchar_t *wide) {
    if (wide == nullptr) {
        return {};
    }
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string utf8(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, utf8.data(), size, nullptr, nullptr) <=
        0) {
        return {};
    }
    utf8.resize(static_cast<size_t>(size) - 1); // without the terminating zero
    return utf8;
}

std::vector<std::string> CollectUtf8Arguments() {
    int count = 0;
    wchar_t **split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (split == nullptr) {
        return {};
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(WideToUtf8(split[i]));
    }
    LocalFree(split);
    return arguments;
}

// A console of our own, for a start under a debugger without a parent console.
void OpenConsoleForOutput() {
    if (!AllocConsole()) {
        return;
    }
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
}

void AttachToConsole() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (IsDebuggerPresent()) {
            OpenConsoleForOutput();
        } else {
            return;
        }
    }
    // A standard output already redirected to a file or a pipe stays as it is.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        FILE *unused = nullptr;
        freopen_s(&unused, "CONOUT$", "w", stdout);
        freopen_s(&unused, "CONOUT$", "w", stderr);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    AttachToConsole();
    const std::vector<std::string> arguments = CollectUtf8Arguments();
    if (host::answerNativeOption(arguments, "Quillmarsh.exe")) {
        return 0;
    }
    return AppLibrary::run(AppLibrary::defaultPath(), "Quillmarsh.exe", arguments);
}
