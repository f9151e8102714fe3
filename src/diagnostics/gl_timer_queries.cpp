// TimerQueries on OpenGL timer queries (core since 3.3).
#include <type_traits>

#include "diagnostics/timer_queries.h"
#include "ffgl/gl.h"
#include "platform/platform.h"

namespace kiln::diagnostics {
namespace {

// create() and release() hand uint32_t arrays straight to GL, which needs the two types to be
// identical.
static_assert(std::is_same_v<GLuint, uint32_t>, "query names are passed as uint32_t");

class GLTimerQueries final : public TimerQueries {
 public:
  void* currentContext() override { return platform::currentGLContext(); }

  void create(uint32_t* ids, int count) override { glGenQueries(count, ids); }
  void release(const uint32_t* ids, int count) override { glDeleteQueries(count, ids); }

  void beginElapsed(uint32_t id) override { glBeginQuery(GL_TIME_ELAPSED, id); }
  // Takes no id because GL allows one active GL_TIME_ELAPSED query at a time; a stage must be
  // ended before the next begins.
  void endElapsed() override { glEndQuery(GL_TIME_ELAPSED); }
  // Records a single moment and opens nothing, so it may be issued while an elapsed query is
  // running.
  void timestamp(uint32_t id) override { glQueryCounter(id, GL_TIMESTAMP); }

  bool available(uint32_t id) override {
    GLint ready = 0;
    glGetQueryObjectiv(id, GL_QUERY_RESULT_AVAILABLE, &ready);
    return ready != 0;
  }

  // Blocks until the GPU has finished the query, unless available() has already returned true.
  uint64_t result(uint32_t id) override {
    GLuint64 value = 0;
    glGetQueryObjectui64v(id, GL_QUERY_RESULT, &value);
    return value;
  }
};

}  // namespace

TimerQueries& glTimerQueries() {
  static GLTimerQueries queries;
  return queries;
}

}  // namespace kiln::diagnostics
