// The Movie Motion menu of the Animations menu: Create Movie (models picked
// one after another, each with one of its motions and a start frame, background
// music, Show and Save), Edit MV files (a stored movie in the Movie Editing
// Table and the Sound Editing Table: start frames, frame counts, model colours,
// items and sounds deleted and added, Update Polygons, Save) and Delete Movie.
#pragma once

#include <string>

#include "movie/movie_file.h"
#include "ui/editing_table.h"

namespace movie {

// Menu texts.
inline constexpr const char* kMovieMotionTitle = "   Movie Motion\n";
inline constexpr const char* kMovieMotionItems =
    "1 Create Movie\\ With No Texture\n 2 Create Movie\\ With Textures\n 3 Edit Movie\n 4 Delete Movie\n 5 Previous "
    "Menu\n";
inline constexpr const char* kCreateMovieTitle = "   Create Movie\n";
inline constexpr const char* kCreateMovieItems =
    "1 Select Model\n 2 Select Motion\n 3 Pick Background\\ Music\n 4 Show Movie\n 5 Save Movie*\\ (in *.mv "
    "file)\n 6 Delete a motion\n 7 Previous Menu\n";
inline constexpr const char* kEditMoviesTitle = "     Edit MV files\n";
inline constexpr const char* kEditMoviesItems =
    "1 Open MV files\n  2 Edit Starting No.\\ Frame Count\\ Model Colors\n 3 Delete a Motion\n 4 Add a Motion\n 5 "
    "Edit Sound\n 6 Delete Sound\n 7 Add Sound\n 8 Show Movie\n 9 Save\n 10 Update Polygons*\\ Use 3D effects "
    "to\\ edit the polygons\\ first.\n 11 Previous Menu\n";
inline constexpr const char* kAddMotionsTitle = "   Add Motions\n";
inline constexpr const char* kAddMotionsItems = "1 Select Model\n 2 Select Motion\n 3 Previous Menu\n";
inline constexpr const char* kEditCellsPrompt =
    "   Edit\\ Start No.\\ Frame No.\\ Model Color*\\  Select a box\\ from the table.\\  To stop click done\\ or "
    "right button.\n";
inline constexpr const char* kDeleteMotionPrompt = "Delete a Motion*\\ Select an item\\ from the table\n";
inline constexpr const char* kEditSoundPrompt =
    "   Edit Sound*\\  Select a box\\ from the table.\\  To stop click done\\ or right button.\n";
inline constexpr const char* kDeleteSoundPrompt = "Delete Sound*\\ Select an item\\ from the table\n";
inline constexpr const char* kPickMotionTitle = "Select a motion   (Use rotate/zoom to redraw View Ports)";
inline constexpr const char* kPickMovieTitle = "Select a movie";

// Messages of the movie menus.
inline constexpr int kMsgDataSaved = 6, kMsgNotSaved = 7, kMsgOpenModelFirst = 12, kMsgOpenFailed = 14,
                     kMsgNoMotion = 15, kMsgFuture = 21, kMsgSamePath = 31, kMsgLimit = 32,
                     kMsgOtherBackground = 33, kMsgOpenMovieFirst = 54, kMsgFileEmpty = 55,
                     kMsgPolygonsUpdated = 60, kMsgNoMotions = 64, kMsgNoMovie = 65, kMsgDeleteItem = 78,
                     kMsgNoTexture = 83, kMsgWithoutTexture = 103, kMsgDefaultStart = 128, kMsgEarlyRelease = 129,
                     kMsgWrongInput = 138, kMsgEditToDelete = 153;

// Items Add a Motion lets a movie reach.
inline constexpr int kAddMotionLimit = 30;

// Animations > Create/Edit Movies. `name` is the open model's path, cleared on leaving.
int movie_motion_menu(std::string& name);

// Create Movie (textured: the items carry their models' textures). The item
// count, negative when the movie was never saved.
int create_movie(bool textured, std::string& name);

// Edit MV files; its last item.
int edit_movies(std::string& name);

// Delete Movie: a movie file, a movie of it, message 78, and the movie removed
// from the movie file and its side-data file. 0, or -1 when nothing was deleted.
int delete_movie_menu();

// The record picker over the movies of a movie file: a cell per movie with its
// name and "Paths No. = " its item count. The movie's number (1-based), or -1.
int pick_movie(const std::string& title, const MovieFiles& files);

// The Movie Editing Table and the Sound Editing Table of a movie of a movie file.
ui::EditingTable movie_table(const Movie& m, const std::string& movie_file);
ui::EditingTable sound_table(const Movie& m, const std::string& movie_file);

}  // namespace movie
