// Work of other parts of the program that the publish menu calls, filled in by
// the application's wiring: opening a document through the launcher, choosing
// a movie of a movie file, emptying the workspace and playing the kick game.
#pragma once

#include <string>

#include "base/hook.h"
#include "base/notify.h"
#include "movie/movie_file.h"
#include "publish/publish_file.h"

namespace publish {

// Answers of play_game that played nothing: the movies are then shown without the game.
inline constexpr int kGameNotPlayable = -1, kGameNotBuilt = -2;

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
  // Frees the open model's arrays (if any): a review shows only its own models.
  base::Hook<void()> release_model_display{"publish.release_model_display"};
  // Plays a publish file built as a game, every movie over its background: the
  // movies played; kGameNotPlayable (nothing played) when a movie's first item
  // is no ball path; kGameNotBuilt without the game (message 21 was shown).
  base::Hook<int(PublishFile& f, const std::string& pub)> play_game{
      "publish.play_game", [](PublishFile&, const std::string&) {
        base::message(base::kMessageFuture);
        return kGameNotBuilt;
      }};
};

// The publish menu's hooks.
PublishHooks& hooks();

}  // namespace publish
