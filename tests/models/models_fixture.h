// Shared pieces of the models tests: small model files, scripted answers to
// messages and dialogs, and a logical snapshot of a record store.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/le_io.h"
#include "model/tri_file.h"
#include "store/record_store.h"

namespace models_test {

// A version-1 grid model of (n + 1) x (m + 1) vertices and 2 n m triangles.
inline std::vector<uint8_t> grid_tri(int n, int m) {
  std::vector<float> xyz;
  for (int j = 0; j <= m; ++j)
    for (int i = 0; i <= n; ++i) {
      xyz.push_back(float(i));
      xyz.push_back(float(j));
      xyz.push_back(float((i * 7 + j * 3) % 5) * 0.1f);
    }
  std::vector<uint16_t> idx;
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1), d = uint16_t(c + 1);
      idx.insert(idx.end(), {a, b, d, a, d, c});
    }
  return model::encode_tri_v1(xyz, idx);
}

// Live records and their live sub-records (key and data words): what a store
// means, whatever its byte layout after compressing.
using StoreContent = std::map<int, std::tuple<int, std::vector<std::pair<int, std::vector<uint32_t>>>>>;

inline bool read_content(const std::string& gea, StoreContent& out) {
  store::RecordStore st;
  if (st.open(gea, store::OpenMode::kReadOnly) < 0) return false;
  out.clear();
  for (int r = 2; r <= st.entry_count(); ++r) {
    store::IndexEntry e;
    if (st.read_entry(r, e) < 0) return false;
    if (e.deleted()) continue;
    std::vector<store::SubRecordInfo> subs;
    if (st.list_sub_records(r, subs, true) < 0) return false;
    auto& [kind, list] = out[r];
    kind = e.kind();
    for (const auto& s : subs)
      if (!s.deleted && !s.key.empty()) list.emplace_back(s.key.back(), s.data);
  }
  return true;
}

}  // namespace models_test
