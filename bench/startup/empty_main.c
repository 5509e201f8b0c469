/* Starting any process at all: says it started and exits. */
#include <stdio.h>

int main(void)
{
    printf("started\n");
    return 0;
}
