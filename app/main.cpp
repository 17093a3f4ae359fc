// ZEPRIS entry point.
#include <cstdio>

#include "views/ViewState.h"

int main()
{
    std::printf("ZEPRIS version 1.0\n");
    std::fflush(stdout);
    zepris::DisplayState();
    zepris::ReferenceState();
    return 0;
}
