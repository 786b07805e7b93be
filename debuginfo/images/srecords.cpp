/*
 * Turns S-record text into decoded records, and memory bytes back into S3 lines. ReadSRecord hunts
 * for the next "S" and decodes what follows through a RecordReader, which sums every byte for the
 * checksum. Between calls only the source's position carries over, so a caller can go on reading
 * after a bad record. FormatS3Record works the other way, one record per call, and
 * LooksLikeSRecords judges a file's head by its characters alone, with no checksum.
 */
#include "debuginfo/images/srecords.h"

namespace {

constexpr int kHeadLines = 4;
constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Address bytes by record type; 0 where the type is not accepted (S4, S6).
constexpr int kAddressBytes[10] = {2, 2, 3, 4, 0, 2, 0, 4, 3, 2};

// The digits of one record, summed for the checksum.
struct RecordReader {
  ByteSource& source;
  unsigned sum = 0;
  bool ended = false;  // the file ended inside the record
  bool bad = false;    // a character that is no hexadecimal digit

  int Byte() {
    // Once the first digit fails the second is not read, so the flags tell of the first failure
    // only.
    int high = Digit(), low = high < 0 ? -1 : Digit();
    if (low < 0) return -1;
    const int value = high * 16 + low;
    sum += static_cast<unsigned>(value);
    return value;
  }
  int Digit() {
    const int c = source.Next();
    if (c < 0) ended = true;
    else if (HexValue(c) < 0) bad = true;
    return c < 0 ? -1 : HexValue(c);
  }
};

}  // namespace

SRecordRead ReadSRecord(ByteSource& source, SRecord& record, void (*before)(void* context), void* context) {
  for (;;) {
    int c = source.Next();
    if (c < 0) return SRecordRead::kNoEnd;
    if (c == 'S' || c == 's') break;
  }
  if (before) before(context);
  const int type = source.Next();
  if (type < 0) return SRecordRead::kNoEnd;
  if (type < '0' || type > '9' || kAddressBytes[type - '0'] == 0) return SRecordRead::kBad;
  record.type = static_cast<uint8_t>(type - '0');
  RecordReader r{source};
  const int count = r.Byte();
  const int addressBytes = kAddressBytes[record.type];
  uint32_t address = 0;
  for (int i = 0; i < addressBytes && count >= 0; ++i) {
    const int b = r.Byte();
    if (b < 0) break;
    address = address << 8 | static_cast<uint32_t>(b);
  }
  // Tested first: a file that ends inside the count leaves count at -1, which the next test would
  // report as a bad record.
  if (r.ended) return SRecordRead::kNoEnd;
  if (r.bad || count < addressBytes + 1) return SRecordRead::kBad;
  record.address = address;
  // The count byte covers address, data and checksum: an S1 record with count 0x13 holds 19 - 2 -
  // 1 = 16 data bytes. The most possible, 255 - 2 - 1 = 252, fits in data.
  record.count = count - addressBytes - 1;
  for (int i = 0; i < record.count; ++i) {
    const int b = r.Byte();
    if (b < 0) return r.ended ? SRecordRead::kNoEnd : SRecordRead::kBad;
    record.data[i] = static_cast<uint8_t>(b);
  }
  if (r.Byte() < 0) return r.ended ? SRecordRead::kNoEnd : SRecordRead::kBad;
  // The sum includes the checksum byte, the complement of the others: in S70500000000FA, 05 + FA
  // gives FF.
  if ((r.sum & 0xFF) != 0xFF) return SRecordRead::kBad;
  if (record.type >= 1 && record.type <= 3) return SRecordRead::kData;
  return record.type >= 7 ? SRecordRead::kEnd : SRecordRead::kSkip;
}

bool LooksLikeSRecords(const uint8_t* head, size_t size) {
  size_t i = 0;
  for (int line = 0; line < kHeadLines; ++line) {
    while (i < size && (head[i] == '\r' || head[i] == '\n')) ++i;
    if (i + 1 >= size || (head[i] != 'S' && head[i] != 's') || HexValue(head[i + 1]) < 0) return false;
    i += 2;
    while (i < size && HexValue(head[i]) >= 0) ++i;
    // A line cut off by the end of the head is refused, the fourth one too.
    if (i >= size || (head[i] != '\r' && head[i] != '\n')) return false;
  }
  return true;
}

int FormatS3Record(uint32_t address, const uint8_t* data, int count, char* out) {
  int n = 0;
  unsigned sum = 0;
  auto put = [&](unsigned value) {
    sum += value;
    out[n++] = kHexDigits[(value >> 4) & 0xF];
    out[n++] = kHexDigits[value & 0xF];
  };
  out[n++] = 'S';
  out[n++] = '3';
  put(static_cast<unsigned>(4 + count + 1));
  for (int shift = 24; shift >= 0; shift -= 8) put((address >> shift) & 0xFF);
  for (int i = 0; i < count; ++i) put(data[i]);
  // Comes last because put adds each byte to sum.
  put(~sum & 0xFF);
  out[n++] = '\r';
  out[n++] = '\n';
  return n;
}
