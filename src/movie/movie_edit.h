// Changes to a movie in memory that the Create Movie and Edit MV files menus
// make: deleting an item (its model handed on to the item that continues it),
// frame counts and start frames, and the background sounds with their limit.
// No window, no files: the menus call these and tell the user.
#pragma once

#include <string>
#include <string_view>

#include "movie/movie_file.h"

namespace movie {

// Removes item i (0-based). When the next item continues the removed item's
// model, it takes the model over: its frame count becomes positive, and it
// takes the model name when its own name record has none. False when there is
// no item i.
bool delete_item(Movie& m, int i);

// Sets an item's frame count to the magnitude n, keeping the sign that says
// whether it continues the previous model. False (nothing changed) when n < 1.
bool set_item_frames(Item& it, int n);

// Appends a sound; false when the movie already holds kMaxSounds.
bool add_sound(Movie& m, Sound s);

// Removes sound i (0-based); false when there is none.
bool delete_sound(Movie& m, int i);

// Moves a sound to start at `start`; its end moves by the same amount.
void move_sound(Sound& s, int start);

// The model-name record of a model file: the path without the extension of its
// file-name part (a dot in a folder name stays).
std::string model_name_of(std::string_view path);

// The part of a path after its last folder separator.
std::string file_part(std::string_view path);

// Whether two background names are the same picture: equal up to the extension
// of their file-name parts, ignoring letter case.
bool same_background(std::string_view a, std::string_view b);

}  // namespace movie
