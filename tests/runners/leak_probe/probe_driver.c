/* Leaks one block of 128 bytes, as a GL driver may when it sets up. */
#include <stdlib.h>

void* volatile probeKept;

void probeSetUp(void)
{
    probeKept = malloc(128);
    probeKept = 0;
}
