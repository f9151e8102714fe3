// stb_image_write for the seed generator alone: it writes the JPEG and BMP
// seeds. Its JPEG writer shifts negative values left (harmless here, but
// undefined behaviour), so this file is built without sanitizers even in the
// instrumented fuzzing build; what the harnesses test is the decoder.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
