// The table dataset of the side programs: one xBase table with its index files as a navigable,
// editable record set over the table engine.
//
// TCB4Database   one engine instance, the folders of its tables and indexes, its lock settings;
//                found by name in a process-wide list (CB4Database.cpp)
// TCB4DataSet    the binding of a dataset to its database, the states and the active record
// TCB4D4Table    the field and index definitions as stored lists
// TCB4Table      the table: opening, the record buffer, fetching in index order through the
//                acceptance test (deleted, key range, filter), bookmarks and record numbers,
//                editing under the engine's locks (CB4Tables.cpp); field values (CB4Fields.cpp);
//                index files and selection (CB4Index.cpp); key searches, ranges, master-detail
//                (CB4Keys.cpp); filters, locate and lookup (CB4Filter.cpp)
// TCB4BlobStream the contents of a memo field, cached in the record buffer (CB4BlobStream.cpp)
//
// Locks: without toLockOnPost a record is locked from Edit to the end of Post or Cancel. The
// dataset releases only a lock it took itself: a record or whole-table lock its caller holds
// survives every post. Every lock wait shows that it waits and ends on Esc as the lock failure.
//
// Texts: tables hold bytes of the active code page and the dataset hands them on unchanged.
#pragma once

#include <algorithm>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "cb4table/Source/CB4Defs.h"
#include "platform/xbase/d4all.h"

namespace cb4 {

class TCB4DataSet;
class TCB4Table;

// ---- the connection -------------------------------------------------------------------------
class TCB4Database {
 public:
  using LoginEvent = std::function<void(TCB4Database&, std::vector<std::string>& params)>;

  TCB4Database();
  ~TCB4Database();
  TCB4Database(const TCB4Database&) = delete;
  TCB4Database& operator=(const TCB4Database&) = delete;

  Code4* Handle() { return &cb_; }

  void Open();
  void Close();
  bool Connected() const { return connected_; }
  void setConnected(bool on) { on ? Open() : Close(); }

  const std::string& DatabaseName() const { return name_; }
  void setDatabaseName(const std::string& name);
  const std::string& TablePath() const { return tablePath_; }
  void setTablePath(const std::string& path);
  const std::string& IndexPath() const { return indexPath_; }
  void setIndexPath(const std::string& path);
  // The folders in force while connected: under a server folder a relative path lies inside it.
  std::string tableFolder() const;
  std::string indexFolder() const;

  // NAME=VALUE lines: "USER NAME", "PASSWORD", "SERVER NAME", "PROCESS ID". A password is kept only
  // as its salted hash. "SERVER NAME" other than this machine names the server's data folder (a
  // mounted share), which connecting opens here.
  const std::vector<std::string>& Params() const { return params_; }
  void setParams(const std::vector<std::string>& lines);
  std::string param(const std::string& name) const;
  void setParam(const std::string& name, const std::string& value);

  bool LoginPrompt = true;
  LoginEvent OnLogin;

  int LockAttempts();
  void setLockAttempts(int attempts);
  unsigned LockDelay();
  void setLockDelay(unsigned hundredths);

  void CheckInactive();
  void CloseDataSets();
  // Code 0: nothing; else stores it and fails with the message and the engine's text.
  void CheckCodeBaseError(int code, const std::string& message = "");
  int LastError() const { return lastError_; }
  int IndexKind();
  bool InTransaction() const { return false; }  // the engine keeps no transactions
  void Login(std::vector<std::string>& params);

  // Runs one attempt of a lock-taking engine call at a time, as LockAttempts and LockDelay say,
  // showing the wait; Esc ends it. Gives the call's result (r4locked when the wait ended).
  int lockWaiting(const std::function<int()>& attempt);

 private:
  friend class TCB4DataSet;
  Code4 cb_;
  bool connected_ = false;
  std::string name_, tablePath_, indexPath_, serverFolder_;
  std::vector<std::string> params_;
  int lastError_ = 0;
  int indexKind_ = 0;
  std::vector<TCB4DataSet*> datasets_;
  void setRawParam(const std::string& name, const std::string& value);
};

void RegisterDatabase(TCB4Database* db, const std::string& name);
void UnregisterDatabase(TCB4Database* db);
TCB4Database* DefaultDatabase();
TCB4Database* FindDatabase(const std::string& name);  // nullptr when no database has the name

// ---- fields ---------------------------------------------------------------------------------
enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftBoolean, ftFloat, ftCurrency, ftDate, ftDateTime,
  ftMemo, ftBlob, ftDBaseOle, ftTypedBinary, ftWideString,
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsFilter };

struct TFieldDef {
  std::string name;
  TFieldType type = ftUnknown;
  int size = 0;
  int precision = 0;
  char xbType = 0;  // the table's type letter
  int width = 0;
  int decimals = 0;
};

class TField {
 public:
  const std::string& FieldName() const { return def_.name; }
  TFieldType DataType() const { return def_.type; }
  int FieldNo() const { return no_; }  // 1-based position in the table
  const TFieldDef& def() const { return def_; }
  bool isBlob() const { return def_.type == ftMemo || def_.type == ftBlob || def_.type == ftDBaseOle || def_.type == ftTypedBinary; }
  bool ReadOnly = false;
  std::function<void(TField&, const Value&)> OnValidate;  // throws to refuse a value

  bool IsNull() const;
  Value AsValue() const;
  std::string AsString() const;  // texts trimmed; numbers in plain notation; dates "CCYYMMDD"
  std::int64_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  void setValue(const Value& v);
  void setAsString(const std::string& s);
  void Clear() { setValue(Value{}); }

 private:
  friend class TCB4Table;
  friend class TCB4BlobStream;
  TField(TCB4Table* t, TFieldDef d, int no) : table_(t), def_(std::move(d)), no_(no) {}
  TCB4Table* table_;
  TFieldDef def_;
  int no_;
};

// ---- index definitions ----------------------------------------------------------------------
enum : unsigned { ixUnique = 1, ixDescending = 2, ixCaseInsensitive = 4, ixExpression = 8 };

struct TIndexDef {
  std::string name;
  std::string fields;  // key fields ";"-separated, or the expression of an expression tag
  unsigned options = 0;
  std::string descFields, caseInsFields;
  std::string source;  // the index file that holds the tag
};

// The further index files a table opens with it.
class TIndexFiles {
 public:
  explicit TIndexFiles(TCB4Table* t) : table_(t) {}
  void Add(const std::string& name);
  void Insert(int pos, const std::string& name);
  void Delete(int pos);
  void Clear();
  void assign(const std::vector<std::string>& names);
  int Count() const { return static_cast<int>(names_.size()); }
  const std::string& operator[](int i) const { return names_.at(i); }
  const std::vector<std::string>& names() const { return names_; }

 private:
  TCB4Table* table_;
  std::vector<std::string> names_;
};

// ---- datasets -------------------------------------------------------------------------------
enum TCB4TableOption : unsigned {
  toShowDeletedRecords = 1,
  toLockOnPost = 2,
  toUseProductionIndex = 4,
  toSequenceIndex = 8,
  toRecognizeTagExpressions = 16,
  toInvalidDatesAsNull = 32,
  toNoCharacterTranslation = 64,
};

class TCB4DataSet {
 public:
  virtual ~TCB4DataSet();
  const std::string& DatabaseName() const;
  void setDatabaseName(const std::string& name);
  TCB4Database* GetDatabase();
  virtual void SetDatabase(TCB4Database* db);
  void DetachDatabase();
  virtual void Close() = 0;
  // Copies the text unchanged: tables and screens share the code page. Gives its length.
  virtual int DoTranslate(const char* src, char* dest, bool toOem);

 protected:
  friend class TCB4Database;
  TCB4Database* db_ = nullptr;
  std::string dbName_;
};

class TCB4D4Table : public TCB4DataSet {
 public:
  bool StoreDefs = false;
};

class TCB4BlobStream;

class TCB4Table : public TCB4D4Table {
 public:
  using FilterEvent = std::function<bool(TCB4Table&)>;  // true: accept
  using Event = std::function<void(TCB4Table&)>;

  TCB4Table();
  ~TCB4Table() override;
  TCB4Table(const TCB4Table&) = delete;
  TCB4Table& operator=(const TCB4Table&) = delete;

  // properties that change only while closed
  const std::string& TableName() const { return tableName_; }
  void setTableName(const std::string& name);
  bool Exclusive() const { return exclusive_; }
  void setExclusive(bool on);
  bool ReadOnly() const { return readOnly_; }
  void setReadOnly(bool on);
  unsigned Options() const { return options_; }
  void setOptions(unsigned options);
  TIndexFiles& IndexFiles() { return indexFiles_; }
  void SetDatabase(TCB4Database* db) override;

  void Open();
  void Close() override;
  bool Active() const { return d4_ != nullptr; }
  void setActive(bool on) { on ? Open() : Close(); }
  Data4* Handle() { return d4_; }
  std::string tablePath();
  TDataSetState State() const { return state_; }
  int LastError() const { return lastError_; }

  // fields
  const std::vector<TFieldDef>& FieldDefs();
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int i) { return *fields_.at(i); }
  TField* FindField(const std::string& name);
  TField& FieldByName(const std::string& name);

  // navigation
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int n);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return empty_; }
  long RecordCount();
  long RecNo();
  void setRecNo(long n);
  bool IsSequenced();
  using TBookmark = long;
  TBookmark GetBookmark() const { return empty_ ? 0 : active_.recNo; }
  void GotoBookmark(TBookmark b);
  bool BookmarkValid(TBookmark b);
  int CompareBookmarks(TBookmark a, TBookmark b);
  void GotoCurrent(TCB4Table& other);
  void GoTop();
  void Refresh();
  bool Deleted() const { return !empty_ && !active_.image.empty() && active_.image[0] == '*'; }

  // editing
  bool CanModify() const;
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  bool Modified() const { return modified_; }

  // index files, definitions and selection
  const std::vector<TIndexDef>& IndexDefs();
  void GetIndexNames(std::vector<std::string>& out);
  std::string IndexName() const { return byFields_ ? std::string() : indexText_; }
  void setIndexName(const std::string& name);
  std::string IndexFieldNames() const { return byFields_ ? indexText_ : std::string(); }
  void setIndexFieldNames(const std::string& names);
  int GetIndexFieldCount() const { return static_cast<int>(indexFields_.size()); }
  TField& GetIndexField(int i);
  bool isIndexField(const TField& f) const;
  bool expressionIndex() const { return exprIndex_; }
  bool caseInsensitiveIndex() const { return caseInsIndex_; }

  // key searches and ranges
  void SetKey();
  bool FindKey(const std::vector<Value>& values);
  bool GotoKey();
  void FindNearest(const std::vector<Value>& values);
  void GotoNearest();
  void SetRange(const std::vector<Value>& lower, const std::vector<Value>& upper);
  void ApplyRange();
  void CancelRange();
  bool rangeInForce() const { return range_.inForce; }

  // master-detail
  void setMasterSource(TCB4Table* master);
  TCB4Table* MasterSource() const { return master_; }
  void setMasterFields(const std::string& names);
  const std::string& MasterFields() const { return masterFields_; }
  void MasterChanged();

  // filters and searches by field values
  const std::string& Filter() const { return filterText_; }
  void setFilter(const std::string& text);
  bool Filtered() const { return filtered_; }
  void setFiltered(bool on);
  FilterEvent OnFilterRecord;
  Event OnNewRecord, AfterScroll;
  enum : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
  bool Locate(const std::string& keyFields, const std::vector<Value>& values, unsigned options = 0);
  std::vector<Value> Lookup(const std::string& keyFields, const std::vector<Value>& values,
                            const std::string& resultFields);
  // The xBase condition that the fields hold the values.
  std::string searchCondition(const std::vector<TField*>& fields, const std::vector<Value>& values,
                              unsigned options);

  std::unique_ptr<TCB4BlobStream> CreateBlobStream(TField& f, int mode);

 private:
  friend class TField;
  friend class TIndexFiles;
  friend class TCB4BlobStream;

  struct Blob {
    int state = 0;  // 0 not loaded, 1 loaded from the table, 2 changed
    std::string data;
  };
  struct Rec {
    std::string image;  // deletion mark and the fields as the table holds them
    std::vector<Blob> blobs;
    long recNo = -1;
    int bmFlag = 0;  // 0 a record of the table, 3 a new one
  };
  struct KeyBuf {
    bool modified = false;
    int count = 0;
    std::string image;
    bool operator==(const KeyBuf&) const = default;
  };
  enum KeyKind { kLookup, kRangeStart, kRangeEnd, kCurStart, kCurEnd, kSaved };
  enum Fetch { grOK, grBOF, grEOF, grError };
  struct Range {
    bool inForce = false;
    bool hasLower = false, hasUpper = false;
    double lowerNum = 0, upperNum = 0;
    std::string lowerText, upperText;
    bool numeric = false;
    double start = 0, length = 1;
  };
  struct KeyExpr {
    Expr4* expr = nullptr;
    std::string text;
    int len = 0;
    char type = 0;
    char rawType = 0;
  };

  // CB4Tables.cpp
  void checkActive() const;
  void checkInactive() const;
  void checkBrowseMode();
  void check(int rc);
  void reportPending();
  void initBuffer(Rec& r);
  int accept();
  int fetch(int direction, bool report);  // into active_ / temp_
  int moveForward();
  int moveBackward();
  void loadFromEngine(Rec& r);
  void goRecord(long rec);
  void syncActive();
  void resyncAfterChange();
  void afterScroll();
  void toEnd(int move);
  void takeOwnLock(long rec);
  void releaseOwnLock();
  void writeBlobs(Rec& r);
  std::string* buffer();

  // CB4Fields.cpp
  void buildFieldDefs();
  bool readField(const TField& f, const std::string& image, const std::vector<Blob>* blobs, Value* out);
  const std::vector<Blob>* blobsOf(const std::string* image);
  unsigned fieldOffset(const TField& f) const { return offsets_[static_cast<size_t>(f.FieldNo() - 1)]; }
  void writeField(TField& f, const Value& v);
  void writeFieldImage(const TField& f, std::string& image, const Value& v);
  void newRecordImage(std::string& image);
  void withEngineImage(std::string& image, bool writeBack, const std::function<void()>& fn);

  // CB4Index.cpp
  void openIndexFile(const std::string& name);
  void closeIndexFile(const std::string& name);
  std::string indexFilePath(const std::string& name);
  Index4* engineIndex(const std::string& name);
  void updateIndexDefs();
  void analyseTag(const std::string& expr, bool unique, bool descending, TIndexDef& def);
  void selectIndex(const std::string& text, bool byFields);
  void resolveIndex();
  void readSelectedTag();
  KeyExpr& keyExpression(int n);
  const TIndexDef* defForFields(const std::vector<TField*>& fields, bool caseIns, bool exactCase);
  Data4* openAlone(bool withIndexes);
  void closeAlone(Data4* d);
  std::vector<TField*> fieldList(const std::string& names);

  // CB4Keys.cpp
  void initKey(KeyBuf& k);
  std::vector<Value> keyValues(KeyBuf& kb, size_t n);
  void endKeyEdit(bool keep);
  void setKeyValues(KeyKind k, const std::vector<Value>& values);
  void assignKey(KeyKind k, const std::vector<Value>& values);
  int seekKey(KeyBuf& kb);
  int rangeTest();
  bool setCursorRange();
  bool resetRange();
  void linkRange();
  void applyMasterRange();
  std::vector<TField*> masterFieldList();

  // CB4Filter.cpp
  void parseFilter();
  bool filterAccepts();
  bool locateCore(const std::string& keyFields, const std::vector<Value>& values, unsigned options,
                  bool moving);

  Data4* d4_ = nullptr;
  Code4* cb_ = nullptr;
  std::string tableName_;
  bool exclusive_ = false, readOnly_ = false;
  unsigned options_ = toUseProductionIndex;
  TIndexFiles indexFiles_{this};
  TDataSetState state_ = dsInactive;
  bool canModify_ = false;
  int lastError_ = 0;
  unsigned recWidth_ = 0;
  std::vector<unsigned> offsets_;
  std::vector<char> types_;
  std::vector<TFieldDef> fieldDefs_;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<int> blobIndex_;  // per field: its blob-cache entry, -1 for none
  int blobCount_ = 0;

  Rec active_, temp_, saved_;
  bool bof_ = true, eof_ = true, empty_ = true, modified_ = false;
  bool savedEmpty_ = true, savedBof_ = true, savedEof_ = true;
  int pendingMove_ = 0;
  long ownLock_ = 0;  // the record the dataset locked itself
  Rec* fetchInto_ = &active_;
  std::string* filterImage_ = nullptr;

  // index state
  std::vector<TIndexDef> indexDefs_;
  bool indexDefsValid_ = false;
  std::string indexText_;
  bool byFields_ = false;
  Tag4* tag_ = nullptr;
  std::vector<TField*> indexFields_;
  bool exprIndex_ = false, caseInsIndex_ = false;
  Expr4* fullKey_ = nullptr;
  int fullKeyLen_ = 0;
  KeyExpr partKey_;

  // keys and ranges
  KeyBuf keys_[6];
  int editingKey_ = -1;
  Range range_;

  // master-detail
  TCB4Table* master_ = nullptr;
  std::string masterFields_;
  std::vector<TCB4Table*> details_;

  // filter
  std::string filterText_;
  bool filtered_ = false, filterActive_ = false;
  Expr4* filterExpr_ = nullptr;
};

// Modes of a blob stream.
enum : int { bmRead = 0, bmWrite = 1, bmReadWrite = 2 };

class TCB4BlobStream {
 public:
  TCB4BlobStream(TField& f, int mode);
  ~TCB4BlobStream();
  long Read(void* dest, long count);
  long Write(const void* src, long count);
  enum Origin { soBeginning, soCurrent, soEnd };
  long Seek(long offset, Origin origin);
  long Size();
  void Truncate();
  std::string ReadAll();

 private:
  TField& field_;
  TCB4Table& table_;
  int mode_;
  std::string* image_ = nullptr;
  TCB4Table::Rec* rec_ = nullptr;
  bool opened_ = false, modified_ = false;
  long pos_ = 0;
  void load();
};

}  // namespace cb4
