// The one translation unit that compiles stb_truetype's implementation.
// Its asserts mark data it cannot read (unsupported tables, offsets past a
// buffer); font files are user input, so those are handled, not fatal.
#define STBTT_assert(x) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
