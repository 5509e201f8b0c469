// apphost: the runtime executable to which an application image is
// appended.
#include "Common/kernel/RuntimeMain.h"

int main(int argc, char** argv)
{
    return RuntimeMain(argc, argv);
}
