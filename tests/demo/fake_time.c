/* Preloaded into the demonstration so that its clock reads PRNG_FAKE_TIME
   (a decimal integer); without it, the clock reads as failed (-1). */
#include <stdlib.h>
#include <time.h>

time_t time(time_t *tloc)
{
    const char *s = getenv("PRNG_FAKE_TIME");
    const time_t now = s != NULL ? (time_t)strtoll(s, NULL, 10) : (time_t)-1;
    if (tloc != NULL)
        *tloc = now;
    return now;
}
