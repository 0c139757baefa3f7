#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
    # toolchain
    g++ cmake ninja-build make pkg-config
    # libraries
    qt6-base-dev qcoro-qt6-dev libsqlite3-dev nlohmann-json3-dev qtkeychain-qt6-dev libzip-dev
    # user patterns: regular expressions with a bounded matching effort
    libpcre2-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # cross compiler for the compile check of the Windows entry of the host
    g++-mingw-w64-x86-64-posix
    # fuzzing (make fuzz): clang with libFuzzer and the sanitizer run-times
    clang libclang-rt-14-dev
    # the zip program the archive benchmark compares with
    zip
    # secure store: QtKeychain loads libsecret at run time to reach the Secret Service;
    # the tests run a private Secret Service on a private session bus
    libsecret-1-0 dbus dbus-x11 gnome-keyring
    # archive tool used by the program and its tests
    7zip
    # reads the desktop trash in tests, as a file manager would
    trash-cli
    # the local stand-in of the cloud service
    qt6-httpserver-dev
    # the interface: Qt Quick with the QML modules it imports, Qt Quick Test
    qt6-declarative-dev qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick
    qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
    qml6-module-qtquick-window qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qttest
    # the desktop's own file and folder choosers through the desktop portal where one runs
    qt6-xdgdesktopportal-platformtheme
    # Qt's own texts (the buttons of its dialogs) in Chinese
    qt6-translations-l10n
    # the embedded web view of the WeChat sign-in (Qt WebEngine) with its QML module
    qt6-webengine-dev qml6-module-qtwebengine
    # the icon font bundled at build time, and the fonts of the Chinese texts
    fonts-material-design-icons-iconfont fonts-noto-cjk
    # the emoji of the rule editors' type lists and folder labels
    fonts-noto-color-emoji
    # the screenshot run of the interface on a virtual X server
    xvfb xauth
    # a tray on the virtual X server for the tray icon test
    trayer
    # global hotkeys on X, and the start-up and hotkey tests that drive them
    libxcb1-dev libxcb-keysyms1-dev xdotool
    # a window manager for the start-up test's closes through one
    openbox
    # the desktop portal check made before the application object exists
    libdbus-1-dev
    # a window test beside a window of the same build in a network namespace of its own (unshare,
    # nsenter; ip brings up that namespace's loopback device)
    util-linux iproute2
    # Ed25519 verification of downloaded installers; the stand-in's TLS certificate and release key
    libssl-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
