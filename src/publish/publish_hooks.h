// Work of other parts of the program that the publish menu calls, filled in by
// the application's wiring: opening a document through the launcher, choosing
// a movie of a movie file and emptying the workspace.
#pragma once

#include <string>

#include "base/hook.h"
#include "movie/movie_file.h"

namespace publish {

struct PublishHooks {
  // Starts the qorexec launcher from the program folder with the launcher
  // argument of a document's full path (one argument, no shell); false when it
  // could not start (the caller then tells the user).
  base::Hook<bool(const std::string& argument)> open_document{"publish.open_document", false};
  // Lets the user choose a movie of an open movie file under `title`: its number
  // (1-based), or -1 when none was chosen.
  base::Hook<int(const movie::MovieFiles& files, const std::string& title)> pick_movie{"publish.pick_movie", -1};
  // Back to an empty workspace (the open model closed, `name` emptied) before
  // the movies are shown over their pictures.
  base::Hook<void(std::string& name)> reset_workspace{"publish.reset_workspace"};
};

// The publish menu's hooks.
PublishHooks& hooks();

}  // namespace publish
