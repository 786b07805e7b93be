// Motorola S-records: reading records from a character source and writing S3 records.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kSRecordMaxData = 255;
constexpr int kSRecordWriteData = 32;  // data bytes of each S3 record written
// The end record every written file closes with.
constexpr char kSRecordEnd[] = "S70500000000FA\r\n";
// An S3 record of 32 bytes: "S3", count, address, data and checksum digits, CR LF.
constexpr int kSRecordLineSize = 2 + 2 * (1 + 4 + kSRecordWriteData + 1) + 2;

struct SRecord {
  uint8_t type;  // 0-9
  uint32_t address;
  int count;  // data bytes
  uint8_t data[kSRecordMaxData];
};

enum class SRecordRead {
  kData,    // S1, S2, S3
  kSkip,    // S0, S5
  kEnd,     // S7, S8, S9: the file ends
  kBad,     // a record error: type, count, a digit that is no hexadecimal digit, checksum
  kNoEnd,   // the file ended before an end record, or inside a record
};

// Bytes of a file, one at a time; -1 at the end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int Next() = 0;
};

// Reads the next record; characters between records (line ends among them) are passed over.
// before(), when set, is called at every "S" that begins a record.
SRecordRead ReadSRecord(ByteSource& source, SRecord& record, void (*before)(void* context) = nullptr,
                        void* context = nullptr);

// Whether the first lines of a file's head (its first 512 bytes) are S-records: each of the
// first four begins with "S" and a hexadecimal digit, and holds only hexadecimal digits up to
// its CR or LF.
bool LooksLikeSRecords(const uint8_t* head, size_t size);

// One S3 record of 1-32 data bytes into out (kSRecordLineSize bytes); returns its length.
int FormatS3Record(uint32_t address, const uint8_t* data, int count, char* out);
