#include "store/record_store.h"

#include "store/paged_file.h"

namespace store {

RecordStore::RecordStore() = default;
RecordStore::~RecordStore() = default;

std::string RecordStore::data_path_for(const std::string& gea_path) {
  std::string out = gea_path;
  if (!out.empty()) out.back() = out.back() == 'A' ? 'B' : 'b';
  return out;
}

int RecordStore::create_empty(const std::string&) { return kNotOpen; }
int RecordStore::open(const std::string&, OpenMode) { return kNotOpen; }
int RecordStore::close() { return 0; }
bool RecordStore::is_open() const { return false; }
void RecordStore::set_before_change_hook(BeforeChangeHook hook) { hook_ = std::move(hook); hook_armed_ = true; }
int RecordStore::read_header(IndexHeader&) { return kNotOpen; }
int RecordStore::entry_count() const { return 0; }
int RecordStore::read_entry(int, IndexEntry&) { return kNotOpen; }
int RecordStore::write_entry(int, const IndexEntry&) { return kNotOpen; }
int RecordStore::free_entry_search() { return kNotOpen; }
int RecordStore::read_data_header(DataHeader&) { return kNotOpen; }
int64_t RecordStore::chain_read(int64_t, std::span<uint8_t>) { return kNotOpen; }
int64_t RecordStore::chain_write(int64_t, std::span<const uint8_t>) { return kNotOpen; }
int64_t RecordStore::chain_skip(int64_t, int64_t) { return kNotOpen; }
int64_t RecordStore::new_chain_position() { return kNotOpen; }
int RecordStore::free_chain(int64_t) { return kNotOpen; }
int RecordStore::read_sub_records(int, std::span<const int32_t>, std::span<uint32_t>, int) { return kNotOpen; }
int RecordStore::read_sub_records(int, std::span<const int32_t>, std::span<float>, int) { return kNotOpen; }
int RecordStore::read_sub_records(int, std::span<const int32_t>, std::vector<uint32_t>&, int) { return kNotOpen; }
int RecordStore::read_sub_records(int, int32_t, std::span<uint32_t>, int) { return kNotOpen; }
int RecordStore::read_sub_records(int, int32_t, std::span<float>, int) { return kNotOpen; }
int RecordStore::read_sub_records(int, int32_t, std::vector<uint32_t>&, int) { return kNotOpen; }
int RecordStore::sub_record_size(int, std::span<const int32_t>, std::optional<int32_t>) { return kNotOpen; }
int RecordStore::sub_record_size(int, int32_t, std::optional<int32_t>) { return kNotOpen; }
int RecordStore::add_record(const std::array<int16_t, 6>&, std::span<const int32_t>, std::span<const uint32_t>) { return kNotOpen; }
int RecordStore::add_record(const std::array<int16_t, 6>&, std::span<const int32_t>, std::span<const float>) { return kNotOpen; }
int RecordStore::append_sub_record(int, std::span<const int32_t>, std::span<const uint32_t>) { return kNotOpen; }
int RecordStore::append_sub_record(int, std::span<const int32_t>, std::span<const float>) { return kNotOpen; }
int RecordStore::replace_sub_record(int, std::span<const int32_t>, std::span<const uint32_t>) { return kNotOpen; }
int RecordStore::replace_sub_record(int, std::span<const int32_t>, std::span<const float>) { return kNotOpen; }
int RecordStore::remove_sub_record(int, std::span<const int32_t>) { return kNotOpen; }
int RecordStore::delete_or_disable(int, int) { return kNotOpen; }
int RecordStore::list_sub_records(int, std::vector<SubRecordInfo>&, bool) { return kNotOpen; }
int RecordStore::fix_up_motion_records() { return kNotOpen; }
int RecordStore::find_motion_name(std::string_view) { return kNotOpen; }
int RecordStore::flush() { return kNotOpen; }
int RecordStore::compact(const std::string&, std::string*) { return kNotOpen; }
int RecordStore::fail(int code, std::string text) { error_ = std::move(text); return code; }

}  // namespace store
