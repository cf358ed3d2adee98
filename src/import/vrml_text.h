// The bytes of a VRML file as text: gzip-compressed files (.wrz, .wrl.gz, or any
// file that starts with the gzip magic) are inflated through zlib, a UTF-8
// byte-order mark is dropped, and UTF-16 text or binary data are refused with a
// reason instead of being scanned as garbage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"

namespace import {

// Largest text a compressed file may inflate to (a guard against zip bombs).
inline constexpr size_t kMaxInflatedBytes = size_t(256) << 20;

// Whether bytes start with the gzip magic (1f 8b).
bool is_gzip(std::span<const uint8_t> bytes);

// Fills text from bytes. Returns ok(), or why the bytes are not VRML text
// (the file is left to the caller). A gzip stream that ends early keeps what
// was inflated and sets cut.
base::Status vrml_text_from_bytes(std::span<const uint8_t> bytes, std::string& text, bool& cut);

// The same without copying plain text: view shows bytes (past a byte-order
// mark) or, for gzip, inflated, which then holds the text.
base::Status vrml_text_view(std::span<const uint8_t> bytes, std::string& inflated, std::string_view& view,
                            bool& cut);

}  // namespace import
