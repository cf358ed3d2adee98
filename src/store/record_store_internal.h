// Shared by the record store's source files, not part of its interface: the layout
// numbers they all use, the coding of an index entry, and the sub-record a chain walk
// hands its visitor. The files of the store are laid out as record_store.h describes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/le_io.h"
#include "store/record_store.h"

namespace store {

// The data file's header (end position, free-list head) comes before its first block.
inline constexpr int64_t kDataHeaderSize = 8;

// An index entry: int32 data pointer, then the six int16 fields at offsets 4..14.
inline IndexEntry decode_entry(const uint8_t (&raw)[16]) {
  IndexEntry e;
  e.data_pointer = base::load_i32(raw);
  for (size_t i = 0; i < e.fields.size(); ++i) e.fields[i] = int16_t(base::load_u16(raw + 4 + 2 * i));
  return e;
}

inline void encode_entry(const IndexEntry& e, uint8_t (&raw)[16]) {
  base::store_i32(raw, e.data_pointer);
  for (size_t i = 0; i < e.fields.size(); ++i) base::store_u16(raw + 4 + 2 * i, uint16_t(e.fields[i]));
}

// The entry a record number names: numbers are taken modulo 10000.
inline int record_slot(int record) { return record % (kMaxRecordNumber + 1); }

// A sub-record met while walking a chain.
struct RecordStore::SubRecord {
  int64_t count_pos = 0;       // position of the count word
  uint32_t count_bits = 0;     // the count word as stored
  int64_t words = 0;           // |N|
  bool deleted = false;
  std::vector<uint32_t> key;   // key words read (up to the first positive one), as stored
  bool match = false;          // key equals the requested key
  int64_t data_pos = 0;        // position of the first data word
  int64_t data_words = 0;
  uint32_t walk = 0;           // the walk reading this chain
  int64_t next_pos = -1;       // set by a visitor that has read past the data itself
};

}  // namespace store
