// The host executable: everything else lives in the application library.
#include "startup.h"

#ifdef _WIN32
#include "win/host_win.h"

#include <string>
#include <vector>
#endif

int main(int argc, char *argv[]) {
#ifdef _WIN32
    // The console of the parent process (a terminal) shows the log; COM for the toasts and the
    // browser; the arguments come from the UTF-16 command line, not the code page's argv.
    host::attachConsole();
    const host::ComApartment com;
    std::vector<std::string> arguments = host::commandLineUtf8();
    std::vector<char *> pointers;
    for (std::string &argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    ovuSetWindowCreatedHook(&host::applyTitleBarTheme);
    return ovuAppMain(int(arguments.size()), pointers.data());
#else
    return ovuAppMain(argc, argv);
#endif
}
