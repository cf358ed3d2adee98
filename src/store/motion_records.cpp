// Motion record helpers of the record store. A motion record is a kind-3 record whose
// entry fields at offsets 8 and 10 are the motion kind and a 1, with the motion's
// name as text in the sub-record with key 8 (a zero byte ends it). The helpers are
// built on the store's public operations alone (free functions here, which see
// nothing else), so they treat a store the way every other caller does.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "store/record_store.h"

namespace store {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// kNotOpen (with the store's error text) when no store is open, else 0.
int check_open(RecordStore& st) {
  IndexHeader header;
  return st.is_open() ? 0 : st.read_header(header);
}

int fix_up(RecordStore& st) {
  if (int r = check_open(st); r < 0) return r;
  static constexpr std::array<int32_t, 2> kDroppedKeys = {5, 6};
  int changed = 0;
  for (int n = 2; n <= st.entry_count(); ++n) {
    IndexEntry e;
    int r = st.read_entry(n, e);
    if (r < 0) return r;
    if (e.deleted() || e.kind() != kMotionKind) continue;
    bool touched = false;
    if (e.fields[3] < 0) {
      e.fields[3] = 1;
      r = st.write_entry(n, e);
      if (r < 0) return r;
      touched = true;
    }
    if (e.fields[2] == 1) {
      for (int32_t key : kDroppedKeys) {
        // Every live sub-record with the key is marked deleted in place.
        while (st.sub_record_size(-n, key) > 0) {
          r = st.sub_record_size(-n, key, -1);
          if (r < 0) return r;
          touched = true;
        }
      }
    }
    if (touched) ++changed;
  }
  return changed;
}

int find_name(RecordStore& st, std::string_view name) {
  if (int r = check_open(st); r < 0) return r;
  for (int n = 2; n <= st.entry_count(); ++n) {
    IndexEntry e;
    if (st.read_entry(n, e) < 0) return 0;
    if (e.data_pointer <= 0 || e.kind() != kMotionKind) continue;
    std::vector<uint32_t> words;
    if (st.read_sub_records(n, kMotionNameKey, words) <= 0) continue;
    std::string text;
    for (uint32_t w : words) {
      for (int i = 0; i < 4; ++i) text.push_back(char((w >> (8 * i)) & 0xff));
    }
    text.resize(std::min(text.find('\0'), text.size()));
    if (text.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < text.size() && same; ++i) same = ascii_lower(text[i]) == ascii_lower(name[i]);
    if (same) return n;
  }
  return 0;
}

}  // namespace

int RecordStore::fix_up_motion_records() { return fix_up(*this); }

int RecordStore::find_motion_name(std::string_view name) { return find_name(*this, name); }

int RecordStore::find_record_of_kind(int16_t kind) {
  if (int r = check_open(*this); r < 0) return r;
  for (int n = 2; n <= entry_count(); ++n) {
    IndexEntry e;
    if (read_entry(n, e) < 0) return 0;
    if (e.data_pointer > 0 && e.kind() == kind) return n;
  }
  return 0;
}

}  // namespace store
