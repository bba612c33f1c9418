// The contents of a memo field of the active record, read from the memo file on demand and kept
// in the record buffer until the record is posted (or the buffer refilled).
#include <cstring>

#include "cb4table/Source/CB4Tables.h"

namespace cb4 {

std::unique_ptr<TCB4BlobStream> TCB4Table::CreateBlobStream(TField& f, int mode) {
  if (!f.isBlob()) throw EDatabaseError(format("Field '%s' is not a blob field", f.FieldName().c_str()));
  return std::make_unique<TCB4BlobStream>(f, mode);
}

TCB4BlobStream::TCB4BlobStream(TField& f, int mode) : field_(f), table_(*f.table_), mode_(mode) {
  image_ = table_.buffer();
  if (!image_) return;
  if (table_.state_ == dsFilter)
    throw EDatabaseError(format("Cannot access field '%s' in a filter", f.FieldName().c_str()));
  if (mode != bmRead) {
    if (f.ReadOnly) throw EDatabaseError(format("Field '%s' cannot be modified", f.FieldName().c_str()));
    if (table_.state_ != dsEdit && table_.state_ != dsInsert) throw EDatabaseError("Dataset not in edit or insert mode");
  }
  opened_ = table_.state_ != dsSetKey && image_ == &table_.active_.image;
  if (opened_) rec_ = &table_.active_;
  if (opened_ && mode == bmWrite) Truncate();
}

TCB4BlobStream::~TCB4BlobStream() {
  if (opened_ && modified_) table_.modified_ = true;
}

void TCB4BlobStream::load() {
  TCB4Table::Blob& e = rec_->blobs[static_cast<size_t>(table_.blobIndex_[static_cast<size_t>(field_.FieldNo() - 1)])];
  if (e.state != 0) return;
  e.data.clear();
  if (rec_->bmFlag == 0 && rec_->recNo > 0) {
    Data4* d4 = table_.d4_;
    // the engine's memo is that of its current record: stand on this one (without losing changes
    // of the buffer, which live in the image, not in the engine)
    if (d4recNo(d4) != rec_->recNo || d4eof(d4)) table_.goRecord(rec_->recNo);
    Field4* f = d4fieldJ(d4, field_.FieldNo());
    code4errorCode(table_.cb_, 0);
    unsigned n = f4memoLen(f);
    const char* p = f4memoPtr(f);
    int rc = code4errorCode(table_.cb_, 0);
    if (rc < 0) table_.check(rc);
    if (p && n) e.data.assign(p, n);
  }
  e.state = 1;
}

long TCB4BlobStream::Size() {
  if (!opened_) return 0;
  load();
  return static_cast<long>(rec_->blobs[static_cast<size_t>(table_.blobIndex_[static_cast<size_t>(field_.FieldNo() - 1)])].data.size());
}

long TCB4BlobStream::Read(void* dest, long count) {
  if (!opened_) return 0;
  load();
  const std::string& d = rec_->blobs[static_cast<size_t>(table_.blobIndex_[static_cast<size_t>(field_.FieldNo() - 1)])].data;
  long size = static_cast<long>(d.size());
  long n = std::max(0L, std::min(count, size - pos_));
  if (n > 0) std::memcpy(dest, d.data() + pos_, static_cast<size_t>(n));
  pos_ += n;
  return n;
}

long TCB4BlobStream::Write(const void* src, long count) {
  if (!opened_ || count <= 0) return 0;
  load();
  TCB4Table::Blob& e = rec_->blobs[static_cast<size_t>(table_.blobIndex_[static_cast<size_t>(field_.FieldNo() - 1)])];
  // bytes between an old end and a later write position are blanks
  if (static_cast<size_t>(pos_ + count) > e.data.size()) e.data.resize(static_cast<size_t>(pos_ + count), ' ');
  std::memcpy(e.data.data() + pos_, src, static_cast<size_t>(count));
  pos_ += count;
  modified_ = true;
  e.state = 2;
  return count;
}

long TCB4BlobStream::Seek(long offset, Origin origin) {
  if (origin == soBeginning) pos_ = offset;
  else if (origin == soCurrent) pos_ += offset;
  else pos_ = Size() + offset;
  if (pos_ < 0) pos_ = 0;
  return pos_;
}

void TCB4BlobStream::Truncate() {
  if (!opened_) return;
  modified_ = true;
  TCB4Table::Blob& e = rec_->blobs[static_cast<size_t>(table_.blobIndex_[static_cast<size_t>(field_.FieldNo() - 1)])];
  e.state = 2;
  e.data.clear();
}

std::string TCB4BlobStream::ReadAll() {
  std::string out(static_cast<size_t>(Size()), '\0');
  Seek(0, soBeginning);
  out.resize(static_cast<size_t>(Read(out.data(), static_cast<long>(out.size()))));
  return out;
}

}  // namespace cb4
