// Field definitions from the table's fields, and field values read from and written into the
// record image of a record buffer.
//
// The machine-form types (B, I, T, Y) and their null flags are read and written by the engine's
// own field calls on the image, lent to the engine's record for the moment of the call.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cb4table/Source/CB4Tables.h"
#include "platform/codepage/codepage.h"

namespace cb4 {
namespace {

bool machineForm(char t) { return t == 'B' || t == 'I' || t == 'T' || t == 'Y'; }

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : rtrim(s.substr(b));
}

// Tests the first eight characters only, so callers cut longer texts themselves. "2024-1-5" fails
// at the dash; a text of digits is then judged by the engine's calendar.
bool validDate(const std::string& t) {
  if (t.size() < 8) return false;
  for (int i = 0; i < 8; ++i)
    if (t[static_cast<size_t>(i)] < '0' || t[static_cast<size_t>(i)] > '9') return false;
  int y = std::atoi(t.substr(0, 4).c_str()), m = std::atoi(t.substr(4, 2).c_str()), d = std::atoi(t.substr(6, 2).c_str());
  return date4yymmddToLong(y, m, d) != 0;
}

// the engine's day number of 1899-12-30, day 0 of date-time values
long oleBase() {
  // Looked up once. Reading a date-time subtracts it and writing adds it, so 1899-12-31 is the
  // value 1.
  static const long base = date4long("18991230");
  return base;
}

// A null counts as 0, and a text gives the number it begins with: "12abc" is 12.
double toDouble(const Value& v) {
  if (auto p = std::get_if<double>(&v)) return *p;
  if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<double>(*p);
  if (auto p = std::get_if<bool>(&v)) return *p ? 1 : 0;
  if (auto p = std::get_if<std::string>(&v)) return std::strtod(p->c_str(), nullptr);
  return 0;
}

// Floating-point values are rounded, halves away from zero, so 2.5 becomes 3. Text is cut at the
// first character that is no digit, so "2.7" becomes 2.
std::int64_t toInt(const Value& v) {
  if (auto p = std::get_if<std::int64_t>(&v)) return *p;
  if (auto p = std::get_if<double>(&v)) return std::llround(*p);
  if (auto p = std::get_if<bool>(&v)) return *p ? 1 : 0;
  if (auto p = std::get_if<std::string>(&v)) return std::strtoll(p->c_str(), nullptr, 10);
  return 0;
}

std::string toText(const Value& v) {
  if (auto p = std::get_if<std::string>(&v)) return *p;
  if (auto p = std::get_if<std::int64_t>(&v)) return std::to_string(*p);
  if (auto p = std::get_if<bool>(&v)) return *p ? "True" : "False";
  // Fifteen significant digits keep 0.1 as "0.1" instead of showing the binary remainder.
  if (auto p = std::get_if<double>(&v)) return format("%.15g", *p);
  return "";
}

bool toBool(const Value& v) {
  if (auto p = std::get_if<bool>(&v)) return *p;
  // Text is judged by its first letter alone: "Yes" is true, while "1" is false because text does
  // not reach the numeric test below.
  if (auto p = std::get_if<std::string>(&v)) return !p->empty() && std::strchr("TtYy", (*p)[0]);
  return toDouble(v) != 0;
}

}  // namespace

// Lends the image to the engine's record for fn, then puts the engine's record back as it was.
void TCB4Table::withEngineImage(std::string& image, bool writeBack, const std::function<void()>& fn) {
  char* rec = d4record(d4_);
  std::string saved(rec, recWidth_);
  // The argument -1 reads the changed flag without setting it. Field assignments inside fn can
  // raise the flag, and without putting it back the engine would take its own record as edited.
  int changed = d4changed(d4_, -1);
  std::memcpy(rec, image.data(), recWidth_);
  // A destructor does the restoring, so the engine's record also comes back when fn throws.
  struct Restore {
    char* rec;
    std::string& saved;
    Data4* d4;
    int changed;
    ~Restore() {
      std::memcpy(rec, saved.data(), saved.size());
      d4changed(d4, changed);
    }
  } restore{rec, saved, d4_, changed};
  fn();
  // Runs before the restore, while the engine's record still holds the result. If fn threw, this
  // is skipped and the image keeps its old bytes.
  if (writeBack) image.assign(rec, recWidth_);
}

// Fills parallel vectors, all indexed by field number minus 1. Rebuilding destroys the TField
// objects, so pointers to them from before the call are no longer valid.
void TCB4Table::buildFieldDefs() {
  fieldDefs_.clear();
  offsets_.clear();
  types_.clear();
  fields_.clear();
  blobIndex_.clear();
  blobCount_ = 0;
  const bool kind1 = GetDatabase()->IndexKind() == 1;
  const int n = d4numFields(d4_);
  for (int j = 1; j <= n; ++j) {
    Field4* f = d4fieldJ(d4_, j);
    TFieldDef d;
    d.name = f4name(f);
    d.xbType = static_cast<char>(f4type(f));
    d.width = static_cast<int>(f4len(f));
    d.decimals = f4decimals(f);
    switch (d.xbType) {
      // The index kind decides what B means: a floating-point number with kind 1, otherwise binary
      // data kept outside the record.
      case 'B': d.type = kind1 ? ftFloat : ftTypedBinary; d.size = kind1 ? 0 : 1; break;
      case 'C': d.type = ftString; d.size = d.width; break;
      case 'D': d.type = ftDate; break;
      case 'F': d.type = ftFloat; break;
      case 'G': d.type = ftDBaseOle; d.size = 1; break;
      case 'I': d.type = ftInteger; break;
      case 'L': d.type = ftBoolean; break;
      case 'M': d.type = ftMemo; d.size = 1; break;
      // Four digits reach at most 9999 and fit a short; five could hold 99999 and do not, so wider
      // fields become floating-point, as do those with decimals.
      case 'N': d.type = d.width > 4 || d.decimals > 0 ? ftFloat : ftSmallint; break;
      case 'T': d.type = ftDateTime; break;
      case 'W': d.type = ftWideString; d.size = d.width; break;
      case 'X': d.type = ftBlob; d.size = 1; break;
      case 'Y': d.type = ftCurrency; break;
      default: d.type = ftUnknown; d.size = d.width;
    }
    if (d.type == ftFloat) d.precision = d.decimals;
    fieldDefs_.push_back(d);
    // The offset is counted from the start of the record, so it holds for any copy of the record
    // image, not just for the engine's own.
    offsets_.push_back(static_cast<unsigned>(f4ptr(f) - d4record(d4_)));
    types_.push_back(d.xbType);
    fields_.push_back(std::unique_ptr<TField>(new TField(this, d, j)));
    bool blob = fields_.back()->isBlob();
    // Blob fields are numbered from 0 in field order to index a buffer's blobs; other fields get
    // -1.
    blobIndex_.push_back(blob ? blobCount_++ : -1);
  }
}

// Only the active record has blob contents held beside its image. For another image the answer is
// null, and readField goes by the reference stored in the record.
const std::vector<TCB4Table::Blob>* TCB4Table::blobsOf(const std::string* image) {
  if (image == &active_.image) return &active_.blobs;
  return nullptr;
}

// Returns false for a null field. A null out asks only whether there is a value.
bool TCB4Table::readField(const TField& f, const std::string& image, const std::vector<Blob>* blobs, Value* out) {
  const TFieldDef& d = f.def();
  const unsigned off = fieldOffset(f);
  if (machineForm(d.xbType) && GetDatabase()->IndexKind() == 1) {
    bool has = false;
    Value v;
    // withEngineImage wants an image it may change, so it gets a copy; with writeBack off nothing
    // returns from it.
    std::string img = image;
    withEngineImage(img, false, [&] {
      Field4* ef = d4fieldJ(d4_, f.FieldNo());
      has = !f4null(ef);
      if (!has) return;
      switch (d.type) {
        case ftInteger: v = static_cast<std::int64_t>(f4long(ef)); break;
        case ftFloat: case ftCurrency: v = f4double(ef); break;
        case ftDateTime: {
          double jd = f4double(ef);
          long day = static_cast<long>(std::floor(jd));
          // A day number of 0 or less is an empty date-time and is reported as null.
          if (day <= 0) {
            has = false;
            break;
          }
          // The time stays in the fraction: 06:00 on 1899-12-31 becomes 1.25.
          v = jd - static_cast<double>(oleBase());
          break;
        }
        default: break;
      }
    });
    if (has && out) *out = v;
    return has;
  }
  std::string text = rtrim(image.substr(off, static_cast<size_t>(d.width)));
  if (f.isBlob()) {
    int b = blobIndex_[static_cast<size_t>(f.FieldNo() - 1)];
    // Once a blob's state is not 0, its data in memory decides, since the reference in the image
    // may not reflect it.
    if (blobs && b >= 0 && (*blobs)[static_cast<size_t>(b)].state != 0) return !(*blobs)[static_cast<size_t>(b)].data.empty();
    // A reference of width 4 is binary, so any byte that is not zero means there is content. Other
    // widths hold the reference as decimal text.
    if (d.width == 4) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(image.data() + off);
      return (p[0] | p[1] | p[2] | p[3]) != 0;
    }
    return std::atol(trim(text).c_str()) != 0;
  }
  // For the text-form types a cell of blanks is the null value; there is no separate flag.
  if (text.empty()) return false;
  Value v;
  switch (d.type) {
    case ftString: case ftWideString: case ftUnknown: v = text; break;
    case ftSmallint: v = static_cast<std::int64_t>(static_cast<short>(std::atoi(trim(text).c_str()))); break;
    case ftBoolean: v = std::strchr("TtYy", text[0]) != nullptr; break;
    case ftFloat: {
      std::string t = trim(text);
      char* end = nullptr;
      double x = std::strtod(t.c_str(), &end);
      // The whole text must be a number. "12x" is treated as null, not as 12.
      if (end == t.c_str() || *end) return false;
      v = x;
      break;
    }
    case ftDate:
      if (!validDate(text)) {
        if (options_ & toInvalidDatesAsNull) return false;
        // a value, but one that is no date: only reading it fails
        if (!out) return true;
        throw EDatabaseError(format("Invalid value for field '%s'", d.name.c_str()));
      }
      v = text.substr(0, 8);
      break;
    default: v = text;
  }
  if (out) *out = v;
  return true;
}

void TCB4Table::writeFieldImage(const TField& f, std::string& image, const Value& v) {
  const TFieldDef& d = f.def();
  const unsigned off = fieldOffset(f);
  // Machine-form fields go through the engine, everything else is laid out as text below. A value
  // that is refused throws before the image is changed.
  if (machineForm(d.xbType) && GetDatabase()->IndexKind() == 1) {
    withEngineImage(image, true, [&] {
      Field4* ef = d4fieldJ(d4_, f.FieldNo());
      if (isNull(v)) {
        // Clears any earlier error, so the code read after f4assignNull belongs to that call.
        code4errorCode(cb_, 0);
        f4assignNull(ef);
        int rc = code4errorCode(cb_, 0);
        // A field that cannot hold null answers with e4parm. A date-time is then blanked, which
        // readField reports as null; other types refuse the value.
        if (rc == e4parm) {
          if (d.xbType != 'T') throw EDatabaseError(format("Invalid value for field '%s'", d.name.c_str()));
          f4blank(ef);
        } else if (rc != 0) {
          check(rc);
        }
        return;
      }
      f4blank(ef);
      switch (d.type) {
        case ftInteger: f4assignLong(ef, static_cast<long>(toInt(v))); break;
        case ftFloat: case ftCurrency: f4assignDouble(ef, toDouble(v)); break;
        case ftDateTime: {
          double x = toDouble(v);
          // Rounding down keeps the time part positive for dates before the base: -0.25 is day -1
          // with 0.75 of a day, 18:00.
          double whole = std::floor(x);
          std::int32_t day = static_cast<std::int32_t>(whole) + static_cast<std::int32_t>(oleBase());
          // The time is stored as milliseconds since midnight, so 0.25 becomes 21600000, placed in
          // the four bytes after the day number.
          std::int32_t ms = static_cast<std::int32_t>((x - whole) * 86400000.0);
          std::memcpy(f4ptr(ef), &day, 4);
          std::memcpy(f4ptr(ef) + 4, &ms, 4);
          break;
        }
        default: break;
      }
      int rc = code4errorCode(cb_, 0);
      if (rc != 0) check(rc);
    });
    return;
  }
  const size_t width = static_cast<size_t>(d.width);
  std::string text;
  if (!isNull(v)) {
    switch (d.type) {
      case ftSmallint: {
        text = std::to_string(toInt(v));
        if (text.size() > width) throw EDatabaseError(format("Invalid value for field '%s'", d.name.c_str()));
        // Numbers stand right-aligned in their cell: 42 in a width of 4 gets two leading blanks.
        text = std::string(width - text.size(), ' ') + text;
        break;
      }
      case ftBoolean: text = toBool(v) ? "T" : "F"; break;
      case ftFloat: {
        // The value is rounded to the field's decimals before the width is tested: 3.14159 with 2
        // decimals takes four characters.
        text = format("%.*f", d.decimals, toDouble(v));
        // a number wider than its field cannot be stored: refused, never cut
        if (text.size() > width) throw EDatabaseError(format("Invalid value for field '%s'", d.name.c_str()));
        text = std::string(width - text.size(), ' ') + text;
        break;
      }
      case ftDate: {
        text = toText(v);
        if (!validDate(text)) throw EDatabaseError(format("Invalid value for field '%s'", d.name.c_str()));
        text.resize(8);
        break;
      }
      default:
        text = toText(v);
        // a text longer than its field is cut on a character boundary, never inside a character
        if (text.size() > width) text.resize(cp::cutPos(text, width));
    }
  }
  // Starting from blanks pads shorter texts on the right and makes a null value an empty cell. The
  // cell has exactly the field's width, so later offsets in the image stay valid.
  std::string cell(width, ' ');
  std::memcpy(cell.data(), text.data(), std::min(width, text.size()));
  image.replace(off, width, cell);
}

void TCB4Table::writeField(TField& f, const Value& v) {
  if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey && state_ != dsFilter)
    throw EDatabaseError("Dataset not in edit or insert mode");
  std::string* img = buffer();
  if (!img) return;
  // While a search key is being filled in, only fields of the selected index may be set, unless no
  // index fields are known.
  if (state_ == dsSetKey && !indexFields_.empty() && !isIndexField(f))
    throw EDatabaseError(format("Field '%s' is not indexed and cannot be modified", f.FieldName().c_str()));
  if (f.ReadOnly && state_ != dsSetKey && state_ != dsFilter)
    throw EDatabaseError(format("Field '%s' cannot be modified", f.FieldName().c_str()));
  // Runs before anything is stored, so a handler can refuse the value by throwing.
  if (f.OnValidate) f.OnValidate(f, v);
  if (f.isBlob()) {
    TCB4BlobStream s(f, bmWrite);
    std::string t = toText(v);
    s.Write(t.data(), static_cast<long>(t.size()));
  } else {
    writeFieldImage(f, *img, v);
  }
  // Writing into a key or filter image leaves the record itself unmodified.
  if (state_ == dsEdit || state_ == dsInsert) modified_ = true;
}

void TCB4Table::newRecordImage(std::string& image) {
  // Gives the image its full length first, because withEngineImage copies recWidth_ bytes out of
  // it.
  image.assign(d4record(d4_), recWidth_);
  withEngineImage(image, true, [&] {
    d4blank(d4_);
    if (GetDatabase()->IndexKind() != 1) return;
    for (auto& f : fields_) {
      if (!machineForm(f->def().xbType)) continue;
      Field4* ef = d4fieldJ(d4_, f->FieldNo());
      code4errorCode(cb_, 0);
      // Machine-form fields of a new record start as null where the table allows it. Where it does
      // not, e4parm comes back and the field is blanked instead.
      f4assignNull(ef);
      int rc = code4errorCode(cb_, 0);
      if (rc == e4parm) f4blank(ef);
      else if (rc != 0) check(rc);
    }
  });
}

// ---- TField -----------------------------------------------------------------------------------

Value TField::AsValue() const {
  std::string* img = table_->buffer();
  if (!img) return Value{};
  if (isBlob()) {
    // A search key carries no blob contents, so a blob field reads as null in it.
    if (table_->state_ == dsSetKey) return Value{};
    TCB4BlobStream s(const_cast<TField&>(*this), bmRead);
    std::string data = s.ReadAll();
    if (data.empty()) return Value{};
    return data;
  }
  Value v;
  return table_->readField(*this, *img, table_->blobsOf(img), &v) ? v : Value{};
}

// Asks without taking the value, so a field with an invalid date does not throw here: it counts as
// not null, unless toInvalidDatesAsNull is set.
bool TField::IsNull() const {
  std::string* img = table_->buffer();
  if (!img) return true;
  return !table_->readField(*this, *img, table_->blobsOf(img), nullptr);
}

std::string TField::AsString() const { return toText(AsValue()); }
std::int64_t TField::AsInteger() const { return toInt(AsValue()); }
double TField::AsFloat() const { return toDouble(AsValue()); }
bool TField::AsBoolean() const { return toBool(AsValue()); }
void TField::setValue(const Value& v) { table_->writeField(*this, v); }

void TField::setAsString(const std::string& s) {
  // An empty text clears numbers, dates and Booleans to null. Strings and blobs receive it as an
  // empty text.
  if (s.empty() && !isBlob() && def_.type != ftString) return setValue(Value{});
  switch (def_.type) {
    // Only the leading number counts: "12abc" stores 12, and a text without digits stores 0. Date
    // fields take the default branch and are checked when written.
    case ftSmallint: case ftInteger: return setValue(static_cast<std::int64_t>(std::strtoll(s.c_str(), nullptr, 10)));
    case ftFloat: case ftCurrency: case ftDateTime: return setValue(std::strtod(s.c_str(), nullptr));
    case ftBoolean: return setValue(toBool(Value{s}));
    default: return setValue(s);
  }
}

}  // namespace cb4
