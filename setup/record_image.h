// The system record's image: the 920 bytes of "ZIBBA.SYS", encoded and
// decoded field by field, words low byte first. The carried words and the
// two tables lie where system_record.h puts them, every setting where its
// row of the keyword table says.
#pragma once

#include <array>
#include <cstddef>

#include "setup/system_record.h"

namespace setup {

using RecordImage = std::array<unsigned char, kRecordSize>;

RecordImage EncodeRecord(const SystemRecord& record);
SystemRecord DecodeRecord(const RecordImage& image);

// The record as the first `size` bytes of a system file give it: bytes past
// the end of a shorter file count as 0. Only its carried words survive
// SetDefaults.
SystemRecord RecordFromFile(const unsigned char* data, std::size_t size);

}  // namespace setup
