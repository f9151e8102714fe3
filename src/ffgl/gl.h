// OpenGL entry points for the whole plugin, loaded by GLEW.
#pragma once
#include <GL/glew.h>
