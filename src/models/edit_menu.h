// The Edit Model menu of the Models menu and its Advanced Features: the menus,
// prompts and messages around the editing operations of edit_ops.h, and the
// saves that write the edited model back (the model record's entry 1, the
// connectivity record, and the model file after hole filling or a deletion).
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "base/status.h"
#include "model/connectivity.h"
#include "model/model_state.h"

namespace store {
class RecordStore;
}

namespace models {

inline constexpr const char* kEditTitle = "     Edit Model\n";
inline constexpr int kEditCount = 6;
inline constexpr const char* kEditItems =
    "1 Fix color*\\ Pick the area\\ where the shading\\ looks wrong,\\ Right click to finish\n 2 Advanced\\ Features\n"
    " 3 Undo\n 4 Restore Model\n 5 Save\n 6 Previous Menu\n";
inline constexpr int kItemFixColor = 1, kItemAdvanced = 2, kItemEditUndo = 3, kItemEditRestore = 4,
                     kItemEditSave = 5, kItemEditBack = 6;

inline constexpr const char* kAdvancedTitle = "      Advanced\\       Features\n";
inline constexpr int kAdvancedCount = 11;
inline constexpr const char* kAdvancedItems =
    "1 Modify Normals*\\ Select a vertex. Then\\ Change the normal\n 2 Add Triangles*\\ Select an edge of the\\ hole"
    " Right click to quit\n 3 Delete a set of\\ Triangles\n 4 Move Vertex\n 5 Set Center Point*\\ Pick center point"
    " on\\ two different views\n 6 Rotate Model Axis\n 7 Re-scale Model\\ along (x ,y ,z)\n 8 Undo\n 9 Restore\n"
    " 10 Save\n 11 Previous Menu\n";
inline constexpr int kItemModifyNormals = 1, kItemAddTriangles = 2, kItemDeleteTriangles = 3, kItemMoveVertex = 4,
                     kItemSetCentre = 5, kItemRotateAxis = 6, kItemRescale = 7, kItemAdvancedUndo = 8,
                     kItemAdvancedRestore = 9, kItemAdvancedSave = 10, kItemFeaturesBack = 11;

inline constexpr const char* kDeleteTitle =
    "Delete Maximum\\ Triangles*\\ To delete select a tri-\\ angl. To quit right click\n";
inline constexpr int kDeleteCount = 5;
inline constexpr const char* kDeleteItems =
    "1 1\n 2 50\n 3 100\n 4 All Connected\\ Triangles\n 5 All Triangles in\\ a Box*\\ Select two conner\\ points\n";
inline constexpr int kItemDeleteBox = 5;

inline constexpr const char* kConfirmDeleteTitle = "Delete Triangles?\n";
inline constexpr const char* kYesNoItems = "1 Yes\n 2 No\n";

inline constexpr const char* kEditNormalTitle = "Edit Normal\n";
inline constexpr int kEditNormalCount = 4;
inline constexpr const char* kEditNormalItems =
    "1 Type in normal\n 2 Edge point\n 3 Subset Average\n 4 Previous Menu\n";
inline constexpr int kItemTypeNormal = 1, kItemEdgePoint = 2, kItemSubsetAverage = 3;

inline constexpr const char* kSaveDataTitle = "Save Data\n";
inline constexpr const char* kSaveDataItems = "1 Add to list\n 2 Skip this tria.\n";

inline constexpr const char* kRotateTitle = "Rotate Model\\ Around\n";
inline constexpr int kRotateCount = 5;
inline constexpr const char* kRotateItems =
    "1 X-axis with 90 dg.\n 2 Y-axis with 90 dg.\n 3 Z-axis with 90 dg.\n 4 Undo\n 5 Previous Menu\n";
inline constexpr int kItemRotateUndo = 4, kItemRotateBack = 5;

// Messages of the editing menus.
inline constexpr int kMessageNotSaved = 7;          // "Data not saved." (OK/Cancel)
inline constexpr int kMessageNormalChanged = 27;    // "Normal changed."
inline constexpr int kMessageNotOnModel = 38;       // "Selected point is not on the model."
inline constexpr int kMessageAlreadyDeleted = 61;   // "Triangle already deleted. Rotate the model and try again."
inline constexpr int kMessageCentreDone = 107;      // "Center point re-calculated."
inline constexpr int kMessageNotThreeEdges = 111;   // "Selected area is not formed by 3 edges"
inline constexpr int kMessageSaveModel = 112;       // "Save the Model?" (OK/Cancel)
inline constexpr int kMessageDeleteTextures = 115;  // "Must delete all textures first." (OK/Cancel)

// The record kind of texture records, which name triangles by number.
inline constexpr int16_t kTextureRecordKind = 6;
// Side of the model after a saved deletion is rebuilt.
inline constexpr float kRebuiltSize = 5.0f;

// Models menu item 3: the Edit Model menu until "Previous Menu" (message 7 first
// while changes are unsaved) or a quit.
void edit_model_menu();

// What the menus keep while they run: the undo copy of the global model, the
// model box copy, and the connectivity record as read.
struct EditSession {
  std::vector<float> undo;
  std::array<float, 7> box{};
  model::Connectivity conn;
  bool has_conn = false;
};

// Advanced Features: 1 when its Save or Restore ran last, 0 after changes that
// were not saved, -1 when nothing it did changes the caller's state.
int advanced_features_menu(EditSession& e);

// --- The saves, without menus (they show nothing) ---

// Rewrites entry 1 of the model record with the model as it is (its current NT).
base::Status save_model_geometry(store::RecordStore& st, const std::vector<float>& m);

// Reads entry 1 of the model record into m; false when it is missing or damaged.
bool read_model_geometry(store::RecordStore& st, std::vector<float>& m);

// Advanced Save: drops the deleted triangles and rewrites entry 1.
base::Status save_compacted(store::RecordStore& st, std::vector<float>& m);

// After a deletion was saved: rebuilds the model file at state.path as a version-1
// file from entry 1 (merged vertices, 0-based indices), replaces the connectivity
// record, scales the model to size 5 about its centre, rewrites entry 1 and puts
// everything into state (model, vertices, indices, centres, box). progress gets the
// hundreds of triangles done. Refused (nothing changed) when the vertices do not fit
// 16-bit indices.
base::Status rebuild_after_deletion(model::ModelState& state, store::RecordStore& st,
                                    const std::function<void(int)>& progress = {});

// After hole filling: rewrites entry 1, entries 1 and 2 of the connectivity record
// and the model file (header with the new NT, vertices, the index block with the
// new triples, the auxiliary block of a version-2 file), the file through a
// temporary and a rename.
base::Status save_filled_holes(model::ModelState& state, store::RecordStore& st, const model::Connectivity& conn);

// Deletes every texture record (kind 6) of the store; the number deleted.
int delete_texture_records(store::RecordStore& st);

}  // namespace models
