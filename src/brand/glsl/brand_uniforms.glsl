
// ---- KilnFX brand ----
// Brand text lines (one per row of brandTex, coverage in red) and the logo
// (premultiplied, mipmapped, first row = top of the picture).
uniform sampler2D brandTex;
uniform vec4 brandRow[16];   // x used u extent, y v of the row top, z v of the row bottom, w length in line heights
uniform int brandLines;      // valid lines
uniform sampler2D brandLogo;
uniform vec4 brandLogoInfo;  // x loaded, y width / height, z placement, w opacity
uniform vec4 brandLogoPos;   // xy offset, z size, w texture height in texels
