// libs: qor_texture_data qor_store qor_motion_data
// qortool info FILE.gea: a record store (index and data file) as JSON. A damaged
// store prints what could be read, then the error, and exits with 1. The texture
// record (kind 6) is shown with its slots, transparency pairs and material table;
// the motions follow the records: name, kind, point count, frame count, background, key count.
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/le_io.h"
#include "base/paths.h"
#include "model/model_record.h"
#include "motion/motion_store.h"
#include "motion/placement.h"
#include "store/record_store.h"
#include "texture/texture_record.h"
#include "tool_registry.h"

namespace {

// The first n little-endian int32 words of a file, or nothing when it is shorter.
std::vector<int32_t> leading_words(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(4 * n);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) return {};
  std::vector<int32_t> words(n);
  for (size_t i = 0; i < n; ++i) words[i] = base::load_i32(bytes.data() + 4 * i);
  return words;
}

std::string int_list(const std::vector<int32_t>& v) {
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + std::to_string(v[i]);
  return out + "]";
}

void print_headers(const std::vector<int32_t>& index, const std::vector<int32_t>& data) {
  if (index.size() == 4)
    std::printf("  \"index_header\": {\"count\": %d, \"size\": %d, \"data_end\": %d, \"reserved\": %d},\n", index[0],
                index[1], index[2], index[3]);
  if (data.size() == 2) std::printf("  \"data_header\": {\"end\": %d, \"free_head\": %d},\n", data[0], data[1]);
}

// Triangles of the model whose geometry the model record holds (4 + 24 N floats), or
// the largest count when there is none, so every triangle number is accepted.
int stored_triangle_count(store::RecordStore& s) {
  const int size = s.sub_record_size(model::kModelRecord, model::kGeometryKey);
  return size > 5 ? (size - 5) / 24 : INT32_MAX;
}

std::string float_list(const std::vector<float>& v) {
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%g", i ? ", " : "", double(v[i]));
    out += buf;
  }
  return out + "]";
}

// The texture record as the program reads it: per slot the file name, the list
// length, how many entries are clipped, and the clip kind (0 none).
void print_texture(store::RecordStore& s) {
  texture::TextureSet set;
  const base::Status read = texture::read_texture_record(s, stored_triangle_count(s), set);
  std::printf(", \"texture\": {");
  if (!read) {
    std::printf("\"error\": %s}", tools::json_string(read.what).c_str());
    return;
  }
  std::printf("\"slots\": [");
  for (size_t i = 0; i < set.slot_list.size(); ++i) {
    const texture::Slot& slot = set.slot_list[i];
    int clipped = 0;
    for (int32_t t : slot.triangles) clipped += t < 0 ? 1 : 0;
    const int kind = slot.clip.size() > 1 ? int(slot.clip[1]) : 0;
    std::printf("%s{\"slot\": %zu, \"name\": %s, \"triangles\": %zu, \"clipped\": %d, \"clip_kind\": %d}",
                i ? ", " : "", i, tools::json_string(slot.name).c_str(), slot.triangles.size(), clipped, kind);
  }
  std::printf("], \"transparency\": %s, \"material_records\": %zu}", float_list(set.transparency).c_str(),
              set.materials.size() / texture::kMaterialFloats);
}

const char* state_of(const store::IndexEntry& e) {
  if (e.deleted()) return "deleted";
  return e.disabled() ? "disabled" : "live";
}

// The motions of the store, one object each; a motion that cannot be read says why.
void print_motions(store::RecordStore& s) {
  std::printf(",\n  \"motions\": [");
  bool first = true;
  for (int n : motion::list_motions(s)) {
    motion::MotionData m;
    const int kind = motion::read_motion(s, n, motion::kLoadPath, m);
    std::printf("%s\n    {\"number\": %d, \"name\": %s", first ? "" : ",", n,
                tools::json_string(motion::motion_text(s, n, motion::kKeyName)).c_str());
    first = false;
    const int motion_kind = motion::motion_kind(s, n);
    std::printf(", \"kind\": \"%s\"", motion_kind == motion::kRotationMotion ? "rotation" : "path");
    if (kind < 0 && motion_kind != motion::kRotationMotion) {
      std::printf(", \"error\": \"not a readable motion\"}");
      continue;
    }
    if (motion_kind == motion::kRotationMotion) {
      std::vector<uint32_t> view;
      s.read_sub_records(n, motion::kKeyView, view);
      std::vector<float> words(view.size());
      std::memcpy(words.data(), view.data(), view.size() * 4);
      motion::view_from_words(words, m.view);
    }
    std::printf(", \"points\": %zu, \"frames\": %g, \"background\": %s, \"keys\": %d}", m.screen.size() / 3,
                double(m.view.frame_count), tools::json_string(motion::motion_text(s, n, motion::kKeyBackground)).c_str(),
                motion::key_count(m.keys));
  }
  std::printf("\n  ]");
}

int run(const std::vector<std::string>& args) {
  if (args.size() != 1 || base::lower_extension_of(args[0]) != "gea") return 125;
  const std::string& path = args[0];
  std::printf("{\n  \"file\": %s,\n", tools::json_string(path).c_str());
  store::RecordStore s;
  if (s.open(path, store::OpenMode::kReadOnly) < 0) {
    print_headers(leading_words(path, 4), leading_words(store::RecordStore::data_path_for(path), 2));
    std::printf("  \"error\": %s\n}\n", tools::json_string(s.last_error()).c_str());
    std::fprintf(stderr, "qortool info: %s\n", s.last_error().c_str());
    return 1;
  }
  store::IndexHeader ih;
  store::DataHeader dh;
  s.read_header(ih);
  s.read_data_header(dh);
  print_headers({ih.count, ih.size, ih.data_end, ih.reserved}, {dh.end, dh.free_head});
  std::string first_error;
  std::printf("  \"records\": [");
  for (int n = 2; n <= s.entry_count(); ++n) {
    store::IndexEntry e;
    std::printf("%s\n    {\"number\": %d", n > 2 ? "," : "", n);
    if (s.read_entry(n, e) < 0) {
      std::printf(", \"error\": %s}", tools::json_string(s.last_error()).c_str());
      if (first_error.empty()) first_error = s.last_error();
      continue;
    }
    std::printf(", \"kind\": %d, \"owner_fields\": %s, \"data_pointer\": %d, \"state\": \"%s\"", e.kind(),
                int_list({e.fields[1], e.fields[2], e.fields[3], e.fields[4], e.fields[5]}).c_str(), e.data_pointer,
                state_of(e));
    if (e.deleted()) {
      std::printf("}");
      continue;
    }
    std::vector<store::SubRecordInfo> subs;
    int r = s.list_sub_records(n, subs);
    std::printf(", \"sub_records\": [");
    for (size_t i = 0; i < subs.size(); ++i)
      std::printf("%s{\"key\": %s, \"words\": %d, \"deleted\": %s}", i ? ", " : "", int_list(subs[i].key).c_str(),
                  subs[i].word_count, subs[i].deleted ? "true" : "false");
    std::printf("]");
    if (r >= 0 && e.kind() == texture::kTextureRecordKind && n == s.find_record_of_kind(e.kind())) print_texture(s);
    if (r < 0) {
      std::printf(", \"error\": %s", tools::json_string(s.last_error()).c_str());
      if (first_error.empty()) first_error = s.last_error();
    }
    std::printf("}");
  }
  std::printf("\n  ]");
  print_motions(s);
  if (!first_error.empty()) {
    std::printf(",\n  \"error\": %s\n}\n", tools::json_string(first_error).c_str());
    std::fprintf(stderr, "qortool info: %s\n", first_error.c_str());
    return 1;
  }
  std::printf("\n}\n");
  return 0;
}

tools::Register reg{{"info", "info FILE.gea      a model's record store as JSON", &run}};

}  // namespace
