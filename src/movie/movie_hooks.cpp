/*
 * Keeps one shared MovieHooks object, constructed when hooks() first runs.
 */
#include "movie/movie_hooks.h"

namespace movie {

MovieHooks& hooks() {
  static MovieHooks h;
  return h;
}

}  // namespace movie
