/* Host stand-in for the device's display-resolution library.
 *
 * Every display reports 1920 x 1080, unless the environment variable MARDEL_MAX_RESOLUTION
 * holds "WIDTHxHEIGHT" (two decimal numbers, nothing else). A malformed value is reported
 * on stderr and leaves both slots unwritten, as a platform that knows no answer would. */
#include "mardel.h"

#include <stdio.h>
#include <stdlib.h>

#define MARDEL_EXPORT __attribute__((visibility("default")))

static int parse_resolution(const char *text, int *width, int *height) {
    char *end = NULL;
    long w = strtol(text, &end, 10);
    if (end == text || *end != 'x' || w < 0 || w > 0x7FFFFFFF) {
        return 0;
    }
    const char *h_text = end + 1;
    long h = strtol(h_text, &end, 10);
    if (end == h_text || *end != '\0' || h < 0 || h > 0x7FFFFFFF) {
        return 0;
    }
    *width = (int)w;
    *height = (int)h;
    return 1;
}

MARDEL_EXPORT int get_max_resolution(int *width, int *height, int display) {
    (void)display;
    const char *setting = getenv("MARDEL_MAX_RESOLUTION");
    if (setting == NULL) {
        *width = 1920;
        *height = 1080;
        return 0;
    }
    int w = 0;
    int h = 0;
    if (!parse_resolution(setting, &w, &h)) {
        fprintf(stderr, "libmardel: MARDEL_MAX_RESOLUTION=\"%s\" is not WIDTHxHEIGHT\n", setting);
        return 0;
    }
    *width = w;
    *height = h;
    return 0;
}
