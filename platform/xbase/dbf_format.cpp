/*
 * Translates between the raw bytes of a table header and a Header with its field list. Decoding
 * reads the fixed 32 bytes first, then walks the descriptors up to the terminator, passing each
 * one through checkField and adding up the lengths, and at last compares the sums with the record
 * length and the file length. Errors come back as text, an empty string meaning success. Encoding
 * writes the same layout but checks nothing, so its caller must bring consistent lengths.
 */
#include "platform/xbase/dbf_format.h"

#include <cstring>
#include <set>

namespace xb_dbf {

bool isVisualFox(unsigned char v) { return v == 0x30 || v == 0x31 || v == 0x32; }
bool memoIsBinary(unsigned char v) { return isVisualFox(v); }
bool usesDbt(unsigned char v) { return v == 0x83 || v == 0x8B || v == 0x8E || v == 0xCB; }

// Fills all of h but the fields and judges none of the values.
bool decodeFixed(const unsigned char* p, unsigned long long n, Header* h) {
  if (n < kFixedLen) return false;
  h->version = p[0];
  h->yy = p[1];
  h->mm = p[2];
  h->dd = p[3];
  h->count = get32(p + 4);
  h->headerLen = get16(p + 8);
  h->recLen = get16(p + 10);
  h->flags = p[28];
  h->codePage = p[29];
  return true;
}

std::string checkField(const FieldDesc& f) {
  const unsigned len = f.len, dec = f.dec;
  switch (f.type) {
    case 'C':
      if (len < 1 || len > 255) return "character field length out of range";
      return {};
    case 'N':
    case 'F':
      if (len < 1 || len > 20) return "numeric field length out of range";
      // The 2 stands for the decimal point and one digit before it: length 5 takes 3 decimals, but
      // not 4.
      if (dec > 0 && dec + 2 > len) return "numeric field decimals out of range";
      return {};
    case 'D': return len == 8 ? std::string() : "date field length is not 8";
    case 'L': return len == 1 ? std::string() : "logical field length is not 1";
    case 'M':
    // The version is not known here, so both widths of a memo block number pass for each table.
    case 'G': return len == 10 || len == 4 ? std::string() : "memo field length is not 10 or 4";
    case 'I': return len == 4 ? std::string() : "integer field length is not 4";
    case 'B':
    case 'Y':
    case 'T': return len == 8 ? std::string() : "binary field length is not 8";
    case '0': return len >= 1 && len <= 32 ? std::string() : "null-flag field length out of range";
    default: return "unknown field type";
  }
}

static bool nameByteOk(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c >= 0x80;
}

// On an error h may be partly filled, so its contents count only when the result is empty.
std::string decode(const unsigned char* buf, unsigned long long n, unsigned long long fileLen,
                   Header* h) {
  if (fileLen < kFixedLen || n < kFixedLen) return "file shorter than a table header";
  decodeFixed(buf, n, h);
  h->fields.clear();
  if (h->headerLen < kFixedLen + kDescLen + 1) return "header length too small";
  if (h->headerLen > fileLen) return "header length past end of file";
  if (h->recLen < 2) return "record length too small";
  // From here on each position below headerLen lies inside buf, which the descriptor loop relies
  // on.
  if (n < h->headerLen) return "header not read whole";
  unsigned pos = kFixedLen;
  // Starts at 1 for the deleted flag. Fields of 10 and 8 bytes get offsets 1 and 11 and leave sum
  // at 19, which must equal recLen.
  unsigned sum = 1;
  std::set<std::string> names;
  bool sawNullFlags = false;
  for (;;) {
    if (pos >= h->headerLen) return "field list without terminator";
    if (buf[pos] == kTerminator) break;
    if (pos + kDescLen > h->headerLen) return "field descriptor past header length";
    const unsigned char* d = buf + pos;
    FieldDesc f;
    unsigned k = 0;
    while (k < 11 && d[k] != 0) {
      if (!nameByteOk(d[k])) return "garbage in field name";
      // Folding to upper case before the set lookup makes names that differ just in ASCII case
      // duplicates.
      f.name += char(d[k] >= 'a' && d[k] <= 'z' ? d[k] - 32 : d[k]);
      ++k;
    }
    if (f.name.empty()) return "empty field name";
    f.type = char(d[11] >= 'a' && d[11] <= 'z' ? d[11] - 32 : d[11]);
    f.len = d[16];
    f.dec = d[17];
    f.flags = d[18];
    if (f.type == 'C' && f.len == 0) return "character field length out of range";
    std::string bad = checkField(f);
    if (!bad.empty()) return bad + " (" + f.name + ")";
    if (sawNullFlags) return "field after the null-flag field";
    if (f.type == '0') sawNullFlags = true;
    if (!names.insert(f.name).second) return "duplicate field name " + f.name;
    f.offset = sum;
    sum += f.len;
    if (sum > h->recLen) return "fields longer than the record";
    h->fields.push_back(std::move(f));
    pos += kDescLen;
  }
  if (h->fields.empty() || (sawNullFlags && h->fields.size() == 1)) return "table without fields";
  if (sum != h->recLen) return "fields do not add up to the record length";
  // Widened to 64 bits, since a 32-bit count times the record length can pass 32 bits.
  unsigned long long need = h->headerLen + static_cast<unsigned long long>(h->count) * h->recLen;
  if (need > fileLen) return "record count past end of file";
  return {};
}

std::string encode(const Header& h) {
  // The zero fill supplies the name padding, the reserved bytes and what follows the terminator.
  // headerLen must be at least 32 + 32 * fields + 1, so 97 for two fields.
  std::string out(h.headerLen, '\0');
  unsigned char* p = reinterpret_cast<unsigned char*>(out.data());
  p[0] = h.version;
  p[1] = h.yy;
  p[2] = h.mm;
  p[3] = h.dd;
  put32(p + 4, h.count);
  put16(p + 8, h.headerLen);
  put16(p + 10, h.recLen);
  p[28] = h.flags;
  p[29] = h.codePage;
  unsigned pos = kFixedLen;
  for (const FieldDesc& f : h.fields) {
    unsigned char* d = p + pos;
    // Copies at most 10 of the 11 name bytes, so a NUL always ends the name.
    std::memcpy(d, f.name.data(), f.name.size() < 10 ? f.name.size() : 10);
    d[11] = static_cast<unsigned char>(f.type);
    put32(d + 12, f.offset);
    d[16] = static_cast<unsigned char>(f.len);
    d[17] = static_cast<unsigned char>(f.dec);
    d[18] = static_cast<unsigned char>(f.flags);
    pos += kDescLen;
  }
  p[pos] = kTerminator;
  return out;
}

// Same order as header bytes 1 to 7, so out[3] corresponds to byte 4, where the count begins.
void encodeDateCount(const Header& h, unsigned char out[7]) {
  out[0] = h.yy;
  out[1] = h.mm;
  out[2] = h.dd;
  put32(out + 3, h.count);
}

}  // namespace xb_dbf
