// The resident loader's part on this host: starts the module.
#include "host/os/os.h"

int main(int argc, char** argv)
{
    OSInit();
    return 0;
}
