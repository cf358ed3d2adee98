// The Publish menu (main menu item 5): a publish list of up to 100 movies taken
// from movie files, previewed with a background effect, saved as a publish file
// (general or game) with its web page, its companion file and its video, and
// the review of a publish file from that file alone.
#pragma once

#include <string>
#include <vector>

#include "publish/publish_file.h"
#include "video/sound_track.h"

namespace publish {

inline constexpr const char* kPublishTitle = "       Publish\n";
inline constexpr int kPublishCount = -9;  // nine items, no Backup button
inline constexpr const char* kPublishText =
    "1 Open MV File\n 2 Add Movie\\ From MV File\n 3 Insert Movie\\ From MV File\n 4 Show Publish File\n"
    " 5 Delete Motion\\ From Publish File\n 6 Save Publish File*\\ (As general PUB file)\n"
    " 7 Save Publish File*\\ (As game PUB file)\n 8 Review Publish\\ File*\\ (*.pub file)\n 9 Previous Menu\n";
inline constexpr int kItemOpen = 1, kItemAdd = 2, kItemInsert = 3, kItemShow = 4, kItemDelete = 5,
                     kItemSaveGeneral = 6, kItemSaveGame = 7, kItemReview = 8, kItemLeave = 9;

inline constexpr const char* kInsertTitle = "  Insert Motion\n";
inline constexpr const char* kInsertText = "1 Before this\\ Motion\n 2 After this\\ Motion\n 3 Next Motion\n";
inline constexpr const char* kDeleteTitle = "Delete Motion\n";
inline constexpr const char* kDeleteText = "1 Delete this\\ Motion\n 2 Next Motion\n 3 Previous Menu\n";
inline constexpr const char* kEffectTitle = "Special Effect\n";
inline constexpr const char* kEffectText =
    "1 Static Back-\\ ground\n 2 Fast Rotating\\ Background\n 3 Slow Rotating\\ Background\n 4 Moving Back-\\ "
    "ground\n 5 Motion Blur\n 6 No Background\n";
inline constexpr const char* kBlurTitle = "Motion Blur\n";
inline constexpr const char* kBlurText = "1 Fast Motion\n 2 Normal Speed\n 3 Slow Speed\n 4 Previous Menu\n";
inline constexpr const char* kReviewTitle = "Display PUB\n";
inline constexpr const char* kReviewText = "1 Display Only\n 2 Play Game\n 3 Previous Menu\n";
inline constexpr const char* kPickTitle = "Select a motion";

// Messages of the publish menu.
inline constexpr int kMsgDataNotSaved = 7, kMsgMotionDeleted = 20, kMsgLimit = 32, kMsgMotionAdded = 35,
                     kMsgOpenMvFirst = 54, kMsgFileEmpty = 55, kMsgCloseMovie = 62, kMsgNoPublishFile = 63,
                     kMsgWrongVersion = 68, kMsgReplace = 70, kMsgTemplateMissing = 71, kMsgNotGame = 108,
                     kMsgSelectMovieFirst = 144, kMsgBlurHint = 155, kMsgNoMovingBackground = 156;

// The Publish menu; 0.
int publish_menu(std::string& name);

// Shows entry `index` (0-based) of a publish list of `count`: the drawing area
// cleared, "Publish Motions" in bold, a frame, and the movie's item table for
// information (no boxes; its title the movie's name, file, number and place).
void show_list_entry(const ListEntry& e, size_t index, size_t count);

// Reads a publish file and its side-data file for showing; `wrong_version` is
// set when the header is not version 2.
base::Result<PublishFile> load_publish(const std::string& pub, bool* wrong_version = nullptr);

// Shows every movie of a read publish file over its background with the file's
// background effect (display only); the movies shown.
int play_publish(PublishFile& f, const std::string& pub);

// Shows a publish file from that file alone (and its side-data file): checks
// it, asks Display Only / Play Game, opens the companion document, then shows
// every movie over its background. Returns the movies shown, or -1.
int review_publish(const std::string& pub);

// The review as the menus start it: repaints leave the window alone and the
// open model's arrays are freed for its duration; the movies shown, or -1.
int review_released(const std::string& pub);

// Opens the companion document of a publish file through the launcher; a
// missing companion file is ignored, a refused one is told to the user.
void open_companion(const std::string& pub);

// The background picture of a published movie: the source movie file's name
// with "jpg", then "bmp"; then the same names in the publish file's folder.
// Empty when none exists.
std::string movie_background(const std::string& source, const std::string& pub);

// The sound track of a publish file's video: every movie's sounds moved by the
// frames of the movies before it and cut at its own last frame (the player
// stops a movie's sound when the movie ends), each sound file looked for beside
// the movie's source file, then in the publish file's folder.
video::SoundTrack video_sound_track(const PublishFile& f, const std::string& pub);

// Plays a publish file as its web page's video: capture to `video` with the
// movies' sound track, every movie over its background through the player as
// the review shows it, capture stopped. False (nothing written) while no player
// is built or when the video could not be made (the reason is shown).
bool export_video(PublishFile& f, const std::string& pub, const std::string& video);

}  // namespace publish
