/* The device's display-resolution library, libmardel.so. */
#ifndef MARDEL_H
#define MARDEL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the maximum width and height of the display selected by `display` into *width
 * and *height. Its result carries no meaning for libtessorin. */
int get_max_resolution(int *width, int *height, int display);

#ifdef __cplusplus
}
#endif

#endif
