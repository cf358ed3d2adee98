// Opening a model file with its model store beside it (in one or two passes),
// closing it, saving it, deleting a model's files, and the placeholder model
// "NT.tri" of the program folder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/notify.h"

namespace models {

// Results of an open pass.
inline constexpr int kStoreExisted = 1;
inline constexpr int kStoreCreated = 0;
inline constexpr int kOpenFailed = -1;

// Messages of the open and close flow.
using base::kMessageDataSaved;
inline constexpr int kMessageOpenFirst = 12;
inline constexpr int kMessageCloseCurrent = 13;
using base::kMessageOpenFailed;
inline constexpr int kMessagePlaceholderMissing = 84;
inline constexpr int kMessageModelInUse = 120;
inline constexpr int kMessageFolderDot = 127;
inline constexpr int kMessageNotPositive = 132;
// "Wrong input data.": a view or size that is no longer a finite number.
using base::kMessageWrongInput;

// The placeholder model's file in the program folder.
inline constexpr const char* kPlaceholderName = "NT.tri";

// One open pass: asks to close an open model when ask_to_close is set, asks for
// the file with dialog kind dialog_kind (ui::kFileModel or ui::kFileVrml) when path
// is empty, imports a .wrl, opens or creates the model store and reads the model.
// kStoreExisted, kStoreCreated or kOpenFailed (the user has been told why).
int open_model_pass(std::string& path, int dialog_kind, bool ask_to_close);

// The open every menu uses: a pass, and for a model opened for the first time
// (first-open flag 0) a close and a second pass so a new store is complete on disk.
int open_model(std::string& path, bool ask_to_close);

// Closes the open model: clears path, frees the model, commits the working copy,
// closes the store, compresses it when asked, releases what belongs to the model.
void close_model(std::string& path);

// The shell's close of the model (no name buffer): as close_model.
void close_model_files();

// The global model array (header and triangle records) for the motion placement,
// which turns the triangles in place for one frame and puts the saved bytes back,
// and hides the model while a path is drawn by zeroing the triangle count.
std::vector<float>& placement_model_array();

// Movie playback: the global model shows the items' models one after another.
// begin keeps the model in place aside; load puts one item's model array and
// size into the global model (loaded, drawn by the view); end puts back what
// was kept. Nothing is read from or written to a model file or store.
void begin_playback_model();
void load_playback_model(std::span<const float> array, float size);
void end_playback_model();

// Whether the global model arrays are allocated.
bool model_arrays_exist();

// Frees the global model and the arrays derived from it.
void free_model_arrays();

// The pull-down "Save Model": commits the working copy and reopens the store. 0, or -1 on failure.
int save_model();

// Models menu item 9: writes the view rotation, model scale, ambient-light flag
// and pan offset into the model record, then message 6.
int save_model_view();

// Writes one entry of the model record (the settings keys 2-10 of model_record.h);
// false when no model store is open or the write failed.
bool save_model_entry(int32_t key, std::span<const float> values);

// Sets or clears the flag that compresses the model store when the model is closed.
void set_compress(bool on);

// Models menu item 8: asks for the object size in pixels and zooms to it; a size of
// 0 or less gets message 132 and changes nothing.
int set_model_display_size();

// Removes the files of the model at path (base.gea, base.geb, base.tri), refusing
// the open model's own files (message 120); message 47 with announce. 0 or -1.
int delete_model(const std::string& path, bool announce);

// Reloads the textures of the open model and draws the scene with them.
void after_open_texture_reload();

// The placeholder model's path: "NT.tri" in the program folder.
std::string placeholder_path();

// Closes any open model and opens the placeholder in its place, keeping the display
// settings; message 84 when it is missing. path becomes the placeholder's path.
int load_placeholder(std::string& path);

// Opens the placeholder's geometry while keeping the open model, its store and
// its path; the placeholder's arrays are freed again afterwards.
int load_placeholder_over_current();

}  // namespace models
