#include "desktop/entry.h"

int main(int argc, char* argv[])
{
    return dorvo::runDorvo(argc, argv);
}
