// The one translation unit that compiles stb_image, for the plugin's logo
// pictures (from memory) and the host's picture files. The Windows cross
// build has no libstb to link; file names are UTF-8 there too.
//
// Only the readers of the formats the "Logo" parameter offers are compiled:
// stb_image picks a reader by content, whatever the file's name, so a reader
// left in could be reached by any file. The HDR, PSD, PIC and PNM readers are
// out (the HDR reader loops for ever on a run-length scanline cut short).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_WINDOWS_UTF8
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#include <stb/stb_image.h>
