/* The table of pictures that host_unpack.py generates for unpack_check:
 * each picture's name and its array and SIZE as pcxarray declares them. */
#ifndef UNPACK_PICTURES_H
#define UNPACK_PICTURES_H

struct unpack_picture {
    const char *name;
    const unsigned char *data;
    const int *size;
};

extern const struct unpack_picture UNPACK_PICTURES[];
extern const int UNPACK_PICTURE_COUNT;

#endif
