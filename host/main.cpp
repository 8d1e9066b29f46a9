// The host executable: everything else lives in the application library.
#include "startup.h"

int main(int argc, char *argv[]) {
    return ovuAppMain(argc, argv);
}
