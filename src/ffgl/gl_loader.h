// The OpenGL function loader, initialised once per process with the host's
// context current. The first result is kept: a failed load fails this and
// every later instantiation.
#pragma once

namespace ffglex {
bool InitGLLoader();
}
