// The one translation unit that holds stb_image_write for makemedia.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
