/*
 * Checks how the system record maps to its file image and what a new record keeps from an old
 * file. Records are filled by hand or come from CarriedForNewFile and RecordFromFile, and are
 * compared field by field or as encoded bytes. Where SetDefaults follows one of those two calls,
 * the test also shows that it leaves the carried words alone.
 */
#include "setup/system_record.h"

#include <gtest/gtest.h>

#include "setup/keywords.h"
#include "setup/record_image.h"
#include "tests/support/board_files.h"

namespace setup {
namespace {

using testing_support::DefaultSystemImage;

std::vector<unsigned char> ToVector(const RecordImage& image) {
  return std::vector<unsigned char>(image.begin(), image.end());
}

TEST(SystemRecordTest, DefaultsOfANewFileMatchTheReferenceImage) {
  SystemRecord record = CarriedForNewFile();
  SetDefaults(record);
  EXPECT_EQ(ToVector(EncodeRecord(record)), DefaultSystemImage());
}

TEST(SystemRecordTest, EveryFieldLandsAtItsOffset) {
  SystemRecord record;
  // Each word holds its own two offsets, low byte first: zone lies at bytes 8 and 9 and gets
  // 0x0908. So image[i] must equal i for the first 28 bytes.
  record.carried0 = 0x0100;
  record.carried2 = 0x0302;
  record.carried4 = 0x0504;
  record.carried6 = 0x0706;
  record.zone = 0x0908;
  record.net = 0x0B0A;
  record.node = 0x0D0C;
  record.time_limit = 0x0F0E;
  record.k_limit = 0x1110;
  record.carried18 = 0x1312;
  record.carried20 = 0x1514;
  record.callers = 0x1716;
  record.message_count = 0x1918;
  record.message_size = 0x1B1A;
  record.topics[15].name[7] = 0xA1;
  record.topics[15].description[23] = 0xA2;
  record.max_baud = 0x1D1C;
  record.modem_string[0] = 0xB0;
  record.modem_string[79] = 0xB1;
  record.cd_bit = 0x1F1E;
  record.io_port = 0x2120;
  record.dial_tries = 0x2322;
  record.connect_t = 0x2524;
  record.events[34] = EventSlot{0xC0, 0xC1, 0xC2, 0xC3, 0xC5C4};
  record.file_prefix[0] = 0xD0;
  record.file_prefix[79] = 0xD1;

  const RecordImage image = EncodeRecord(record);
  for (std::size_t i = 0; i < 28; ++i) EXPECT_EQ(image[i], i) << "offset " << i;
  // The last slots pin the size of the tables: 28 + 16 * 32 = 540 is where max_baud starts, and
  // 630 + 35 * 6 = 840 is where the file prefix starts, whose 80 bytes end the record at 920.
  EXPECT_EQ(image[28 + 15 * 32 + 7], 0xA1);
  EXPECT_EQ(image[28 + 15 * 32 + 31], 0xA2);
  EXPECT_EQ(image[540], 0x1C);
  EXPECT_EQ(image[541], 0x1D);
  EXPECT_EQ(image[542], 0xB0);
  EXPECT_EQ(image[621], 0xB1);
  for (std::size_t i = 622; i < 630; ++i) EXPECT_EQ(image[i], 0x1E + (i - 622)) << i;
  const std::size_t last_event = 630 + 34 * 6;
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(image[last_event + i], 0xC0 + i);
  EXPECT_EQ(image[840], 0xD0);
  EXPECT_EQ(image[919], 0xD1);

  const RecordImage again = EncodeRecord(DecodeRecord(image));
  EXPECT_EQ(again, image);
}

TEST(SystemRecordTest, CarriedWordsOfFilesOfEverySize) {
  // Byte i of the old file holds i + 1, so every word is known.
  std::vector<unsigned char> old(1000);
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<unsigned char>(i + 1);
  struct Case {
    std::size_t size;
    std::uint16_t carried6, carried18, carried20;
  };
  // The word at offset 6 is made of the bytes 7 and 8, low one first, hence 0x0807. A file of 7
  // bytes ends after the low one and gives 0x0007; words wholly past the end are 0.
  const Case cases[] = {
      {1000, 0x0807, 0x1413, 0x1615},
      {920, 0x0807, 0x1413, 0x1615},
      {21, 0x0807, 0x1413, 0x0015},  // the end cuts carried20: its low byte only
      {10, 0x0807, 0, 0},            // not the new-file value 1
      {7, 0x0007, 0, 0},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    SystemRecord record = RecordFromFile(old.data(), c.size);
    SetDefaults(record);
    EXPECT_EQ(record.carried0, c.size >= 2 ? 0x0201 : 0);
    EXPECT_EQ(record.carried6, c.carried6);
    EXPECT_EQ(record.carried18, c.carried18);
    EXPECT_EQ(record.carried20, c.carried20);
    EXPECT_EQ(record.zone, 0);  // bytes 8 and 9 of the old file do not survive
    EXPECT_EQ(record.time_limit, 60);
  }
}

TEST(SystemRecordTest, StoredTextLeavesTheBytesAfterItsNul) {
  SystemRecord record;
  SetDefaults(record);
  StoreText(record.modem_string, reinterpret_cast<const unsigned char*>("ATZ"));
  const RecordImage image = EncodeRecord(record);
  // The text and its NUL cover the first four bytes of the default "ATX1E0V0M0S0=0", so the old
  // bytes go on with "E0V0M0S0=0" from byte 4.
  const std::string field(reinterpret_cast<const char*>(&image[542]), 15);
  EXPECT_EQ(field, std::string("ATZ\0E0V0M0S0=0", 14) + std::string(1, '\0'));
}

}  // namespace
}  // namespace setup
