// The one translation unit that compiles stb_image_write, for the host's
// PNG frames. File names are UTF-8 on Windows too.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb/stb_image_write.h>
