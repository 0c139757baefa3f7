#include "app_library.h"

int main(int argc, char **argv) { return AppLibrary::run(AppLibrary::defaultPath(), argc, argv); }
