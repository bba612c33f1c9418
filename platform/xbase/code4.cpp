// The engine instance: its settings and the list of its open tables.
#include <algorithm>
#include <cctype>

#include "platform/xbase/table4.h"

// Holds the state of one engine instance and applies closing, unlocking and flushing to all tables
// open in it. The shared state is the list `impl->open`: d4open and d4create append to it and
// d4close takes entries out, so the order of the list is the order of opening. Calls that touch
// the list accept a null instance or one without `impl` and then do nothing, while the setters
// need a real instance.
Code4::Code4() : impl(std::make_unique<Code4Impl>()) {}

Code4::~Code4() { code4initUndo(this); }

int code4init(Code4* c4) {
  if (!c4) return e4parmNull;
  // After code4initUndo this makes a fresh, empty list; the settings are plain members outside
  // `impl` and keep their values.
  if (!c4->impl) c4->impl = std::make_unique<Code4Impl>();
  c4->errorCode = 0;
  return 0;
}

int code4initUndo(Code4* c4) {
  if (!c4 || !c4->impl) return 0;
  // Tables must go first, because d4close still reaches the list inside `impl` to take its entry
  // out.
  int rc = code4close(c4);
  c4->impl.reset();
  return rc;
}

int code4close(Code4* c4) {
  if (!c4 || !c4->impl) return 0;
  int rc = 0;
  // The loop ends because d4close removes the table from this list even when it reports an error.
  // The first negative code wins: -120 followed by -60 returns -120.
  while (!c4->impl->open.empty()) {
    int r = d4close(c4->impl->open.back());
    if (r < 0 && rc == 0) rc = r;
  }
  return rc;
}

int code4unlock(Code4* c4) {
  if (!c4 || !c4->impl) return 0;
  int rc = 0;
  for (Data4* d4 : c4->impl->open) {
    int r = d4unlock(d4);
    if (r < 0 && rc == 0) rc = r;
  }
  return rc;
}

int code4flush(Code4* c4) {
  if (!c4 || !c4->impl) return 0;
  int rc = 0;
  for (Data4* d4 : c4->impl->open) {
    int r = d4flush(d4);
    if (r < 0 && rc == 0) rc = r;
  }
  return rc;
}

Data4* code4data(Code4* c4, const char* alias) {
  if (!c4 || !c4->impl || !alias) return nullptr;
  std::string want(alias);
  for (Data4* d4 : c4->impl->open) {
    const std::string& a = d4->alias;
    // The sizes are compared first because std::equal reads as many characters from `want` as `a`
    // has.
    if (a.size() == want.size() &&
        std::equal(a.begin(), a.end(), want.begin(), [](char x, char y) {
          return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
        }))
      return d4;
  }
  return nullptr;
}

Data4* code4dataFirst(Code4* c4) {
  if (!c4 || !c4->impl || c4->impl->open.empty()) return nullptr;
  return c4->impl->open.front();
}

Data4* code4dataNext(Code4* c4, Data4* d4) {
  if (!c4 || !c4->impl) return nullptr;
  auto& v = c4->impl->open;
  auto it = std::find(v.begin(), v.end(), d4);
  // A table that is no longer in the list gives nullptr, so a walk that closes tables must fetch
  // the next one before closing the current one.
  if (it == v.end() || ++it == v.end()) return nullptr;
  return *it;
}

int code4numOpen(Code4* c4) { return c4 && c4->impl ? static_cast<int>(c4->impl->open.size()) : 0; }

// Each setter gives back the previous value. The lock settings are only read by values below the
// range they accept (the side programs ask with -5).
static int swapSetting(int* slot, int value) {
  int old = *slot;
  *slot = value;
  return old;
}

int code4accessMode(Code4* c4, int v) { return swapSetting(&c4->accessMode, v); }
int code4readOnly(Code4* c4, int v) { return swapSetting(&c4->readOnly, v); }
int code4safety(Code4* c4, int v) { return swapSetting(&c4->safety, v); }
int code4lockAttempts(Code4* c4, int v) {
  if (v < WAIT4EVER) return c4->lockAttempts;
  return swapSetting(&c4->lockAttempts, v);
}
int code4lockDelay(Code4* c4, int v) {
  // Zero is a real delay, so here -1 already only asks, whereas code4lockAttempts stores -1 as
  // WAIT4EVER.
  if (v < 0) return c4->lockDelay;
  return swapSetting(&c4->lockDelay, v);
}
int code4autoOpen(Code4* c4, int v) { return swapSetting(&c4->autoOpen, v); }
int code4errOpen(Code4* c4, int v) { return swapSetting(&c4->errOpen, v); }
int code4errCreate(Code4* c4, int v) { return swapSetting(&c4->errCreate, v); }
int code4errFieldName(Code4* c4, int v) { return swapSetting(&c4->errFieldName, v); }
int code4errTagName(Code4* c4, int v) { return swapSetting(&c4->errTagName, v); }
int code4errExpr(Code4* c4, int v) { return swapSetting(&c4->errExpr, v); }
int code4errorCode(Code4* c4, int v) { return swapSetting(&c4->errorCode, v); }
const char* code4indexExtension(Code4*) { return "cdx"; }
