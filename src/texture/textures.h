// The textures of the open model: loading them from the texture record, the
// pictures of the slots, switching texturing on and off, deleting slots, saving
// the record, and drawing the slots inside the textured frame.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "texture/texture_state.h"

namespace store {
class RecordStore;
}

namespace texture {

// "Missing texture image": a picture or the texture record cannot be used.
inline constexpr int kMessageMissingTexture = 57;
inline constexpr int kMessageTextureLimit = 32;
// The name of the model-colour picture of slot 0.
inline constexpr const char* kDefaultName = "default.bmp";

// Slots drawn (the texture count), 0 while textures are off or hidden.
int texture_count();

// Whether the open model's store holds a texture record.
bool model_has_texture_record();

// Triangles of the open model (0 without one).
int model_triangle_count();

// The open model's record store (nullptr: none).
store::RecordStore* model_store();

// Builds slot s's picture from name: a name starting with "default" is the
// model-colour picture (the slot's material colour when it has one); another is
// located and read. 0, or -1 (message 57 for a picture that cannot be used).
int build_texture_image(int s, const std::string& name);

// Reads the texture record and builds every slot's picture; the texture count, or
// -1 when the record is damaged (one message 57; the model stays untextured).
int load_textures();

// Texture on: loads the textures and, when there are any, sets up the textured
// state and draws the textured frame.
void texture_on();

// Texture off: when textures are in use, deletes them all and redraws untextured.
void texture_off();

// Deletes every slot with its pictures and lists; no redraw.
void delete_all_textures();

// Deletes slot s (its pictures and lists too), closing up the later slots.
void delete_texture(int s);

// Frees the pictures and lists without forgetting the slots (the context is about
// to be replaced), and builds them again in the new context.
void release_pictures();
void rebuild_pictures();

// Around a replacement of the model window: the pictures are freed and nothing is
// drawn textured, then the pictures are built again and the slots drawn as before.
void window_textures_off();
void window_textures_on();

// The model colour may have changed: slot 0's model-colour picture follows it.
void refresh_default_picture();

// Hides the slots from the drawing (count 0) or shows count of them again.
void set_texture_count(int count);

// Adds the default slot: every triangle, texture coordinates (0,0) (1,0) (1,1),
// the model-colour picture of "default.bmp", no clip.
void create_default_slot();

// Writes a colour file: kind 1 "default.bmp" (128 x 128) in the model's folder,
// kind 2 under the asked name (16 x 16), kind 3 at path (16 x 16). The path written, or why not.
base::Result<std::string> write_colour_texture_file(const std::array<int, 3>& colour, int kind,
                                                   const std::string& name);

// Saves the texture record (with the model's geometry unless textures_only) when
// more than one slot is in use; with one slot or none the record is deleted.
// The record number (0 when deleted), or the failure.
base::Result<int> save_texture_record(bool textures_only);

// Geometry or texture coordinates changed: the slots' triangle lists are built again.
void geometry_changed();

// Draws slots first..n of the textured frame and then the transparent faces
// (texturing is enabled and the matrices are loaded by the frame).
void draw_slots(int n);

// The material layer of the surface finish: slots 1..n untextured, each lit with
// its material record (mode 1), whole triangles, then the transparent faces.
// Nothing without a material table.
void draw_material_slots(int n);

// Whether every slot after the first (of n) is a colour texture: its picture's
// name has "c" after its last underscore.
bool colour_textures_only(int n);

// Movie playback: builds the picture of every distinct name (compared over up to
// 256 characters) once into the movie table, indices 0..299; the number built, or
// -1 when a picture cannot be used (message 57) or there are more than 300.
int prepare_movie_pictures(const std::vector<std::string>& names);

// The movie table index of a picture name, or -1.
int movie_picture_index(const std::string& name);

// Deletes the movie table's pictures and forgets their names.
void release_movie_pictures();

// Movie playback: slot 0's picture follows the model's first texture name; it is
// built again only when the name or the model colour changed (the old one replaced).
int switch_slot0_picture(const std::string& name);

// Movie playback, once per item before it is drawn: the item's texture slots (as
// snapshotted when the item was added: names, triangle lists, clip data) become
// the drawn textures. Slot 0 follows its name as switch_slot0_picture does; every
// other slot shows the movie-table picture of its name (prepare_movie_pictures
// first), shared, never uploaded again. Lists are copied only when they differ
// from the item switched before. The slots drawn, or -1 when a picture is not in
// the movie table (that slot is left out).
int switch_movie_textures(std::span<const Slot> slots);

}  // namespace texture
