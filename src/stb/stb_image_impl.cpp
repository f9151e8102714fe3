// The one translation unit that compiles stb_image, for the plugin's logo
// pictures (from memory) and the host's picture files. The Windows cross
// build has no libstb to link; file names are UTF-8 there too.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_WINDOWS_UTF8
#include <stb/stb_image.h>
