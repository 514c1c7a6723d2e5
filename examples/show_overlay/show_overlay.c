#include <tessorin.h>

#include <stdint.h>
#include <stdio.h>

int main(int argc, char **argv) {
    char path[4096];           /* in: the overlay folder; out: the overlay file's name */
    uint32_t y = 540, x = 960; /* a point in pixels of the maximum resolution */
    int result;

    if (argc != 2) {
        fprintf(stderr, "usage: show_overlay FOLDER\n");
        return 2;
    }
    snprintf(path, sizeof path, "%s", argv[1]);
    /* Height before width, for the point and for the target. */
    result = tessorin(path, 0, &y, &x, 576, 720);
    if (result != 0) {
        fprintf(stderr, "show_overlay: tessorin gave %d (the system log says why)\n", result);
        return 1;
    }
    printf("overlay %s, point %u,%u (y,x)\n", path, (unsigned)y, (unsigned)x);
    return 0;
}
