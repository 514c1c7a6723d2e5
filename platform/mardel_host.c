/* Host stand-in for the device's display-resolution library.
 *
 * Every display reports 1920 x 1080, unless the environment variable MARDEL_MAX_RESOLUTION
 * holds "WIDTHxHEIGHT" (two decimal numbers of digits only, each at most 2147483647, and
 * nothing else). A malformed value is reported on stderr and leaves both slots unwritten,
 * as a platform that knows no answer would. */
#include "mardel.h"

#include <stdio.h>
#include <stdlib.h>

#define MARDEL_EXPORT __attribute__((visibility("default")))

/* Reads the digits at *text up to `stop` into *value; 0 when there are none, when anything
 * else stands before `stop`, or when the number does not fit in an int. */
static int parse_number(const char **text, char stop, int *value) {
    const char *p = *text;
    long long n = 0;
    if (*p < '0' || *p > '9') {
        return 0;
    }
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > 0x7FFFFFFF) {
            return 0;
        }
    }
    if (*p != stop) {
        return 0;
    }
    *value = (int)n;
    *text = p + 1;
    return 1;
}

static int parse_resolution(const char *text, int *width, int *height) {
    return parse_number(&text, 'x', width) && parse_number(&text, '\0', height);
}

MARDEL_EXPORT int get_max_resolution(int *width, int *height, int display) {
    (void)display;
    const char *setting = getenv("MARDEL_MAX_RESOLUTION");
    int w = 1920;
    int h = 1080;
    if (setting != NULL && !parse_resolution(setting, &w, &h)) {
        fprintf(stderr, "libmardel: MARDEL_MAX_RESOLUTION=\"%s\" is not WIDTHxHEIGHT\n", setting);
        return 0;
    }
    *width = w;
    *height = h;
    return 0;
}
