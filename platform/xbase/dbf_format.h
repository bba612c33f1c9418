// The .DBF header: decoding with every bound checked, and encoding for new tables.
//
// Layout (little-endian):
//   offset size meaning
//   0      1    version: 0x03 dBASE III, 0x83 dBASE III + .DBT, 0xF5 FoxPro 2 + .FPT, 0x30 Visual FoxPro
//   1      3    date of last update YY (year - 1900) MM DD
//   4      4    record count
//   8      2    header length = offset of record 1
//   10     2    record length, deleted flag included
//   28     1    flags: 0x01 structural .CDX, 0x02 memo (Visual FoxPro)
//   29     1    code-page mark: 0x78 Big5 (950), 0x7A GBK (936)
//   32     32*n field descriptors, then 0x0D; Visual FoxPro adds 263 bytes before record 1
// Field descriptor: 0 name (11, NUL padded), 11 type, 12 offset in the record, 16 length,
// 17 decimals, 18 flags (0x01 system field, 0x02 nullable, 0x04 binary).
//
// What always holds for a header that decodes: at least one field; the field lengths add up to the
// record length minus one; the header length covers the descriptors and their terminator and lies
// within the file; header length + count * record length does not pass the end of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xb_dbf {

enum : unsigned char {
  kDbase3 = 0x03,
  kDbase3Memo = 0x83,
  kFox2Memo = 0xF5,
  kVisualFox = 0x30,
};
constexpr unsigned kFixedLen = 32;
constexpr unsigned kDescLen = 32;
constexpr unsigned kBacklinkLen = 263;
constexpr unsigned char kLive = 0x20, kDeleted = 0x2A, kEof = 0x1A, kTerminator = 0x0D;

struct FieldDesc {
  std::string name;  // upper case
  char type = 'C';
  unsigned len = 0;
  unsigned dec = 0;
  unsigned offset = 0;  // computed from the lengths, not taken from the file
  unsigned flags = 0;
};

struct Header {
  unsigned char version = kDbase3;
  unsigned char yy = 0, mm = 0, dd = 0;
  uint32_t count = 0;
  unsigned headerLen = 0;
  unsigned recLen = 0;
  unsigned char flags = 0;
  unsigned char codePage = 0;
  std::vector<FieldDesc> fields;  // the system field _NullFlags included, last
};

// The 16-bit header and record lengths and the count from the first 32 bytes; false when n < 32.
bool decodeFixed(const unsigned char* p, unsigned long long n, Header* h);
// Decodes the header from the file's first bytes (buf holds min(file length, header length) or
// more) and checks it against the file length. Empty on success, else what is wrong.
std::string decode(const unsigned char* buf, unsigned long long n, unsigned long long fileLen,
                   Header* h);
// Checks one field as a descriptor would carry it; empty when it is fine.
std::string checkField(const FieldDesc& f);
// The whole header (descriptors, terminator, back-link area) for h; h.headerLen must match.
std::string encode(const Header& h);
// Bytes 1..7 (date and count), for the update after an append.
void encodeDateCount(const Header& h, unsigned char out[7]);

bool isVisualFox(unsigned char version);
bool memoIsBinary(unsigned char version);  // 4-byte block numbers instead of 10 digits
bool usesDbt(unsigned char version);       // memo file .DBT instead of .FPT

inline uint32_t get32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t get16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
inline void put32(unsigned char* p, uint32_t v) {
  p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = v >> 24;
}
inline void put16(unsigned char* p, unsigned v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }
inline uint32_t get32be(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void put32be(unsigned char* p, uint32_t v) {
  p[0] = v >> 24; p[1] = (v >> 16) & 0xFF; p[2] = (v >> 8) & 0xFF; p[3] = v & 0xFF;
}

}  // namespace xb_dbf
