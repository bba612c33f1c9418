// Shared by the kvd0 tests: a private data folder as the working folder, one engine instance,
// a context that records its progress texts, and a second process that uses a table.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CodGeni.h"
#include "P0glob.h"
#include "P0msg.h"
#include "platform/xbase/d4all.h"

// Records what a definition shows: each w4 text, and "" for each w4clear.
class RecordingCtx : public CodGeni {
 public:
  std::vector<std::string> shown;
  void w4clear() override { shown.emplace_back(); }
  void w4(const char* text) override { shown.emplace_back(text); }
};

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kvd0_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    qmt::Ui ui;
    ui.box = [](const qmt::Box&) { return qmt::IDOK; };
    ui.key = [](int) { return -1; };
    ui.status = [](const std::string&) {};
    qmt::setUi(ui);
    d0init(cb);
    ctx.assignCb(&cb);
  }
  void TearDown() override {
    code4close(&cb);
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  static bool exists(const std::string& name) { return ::access(name.c_str(), F_OK) == 0; }

  // Whether another process can open the table (exclusively or shared).
  static bool otherProcessOpens(const char* name, bool exclusive) {
    pid_t pid = fork();
    if (pid == 0) {
      Code4 other;
      code4init(&other);
      other.logFile = "";
      code4errOpen(&other, 0);
      code4accessMode(&other, exclusive ? OPEN4DENY_WRITE : OPEN4DENY_NONE);
      code4lockAttempts(&other, 1);
      Data4* d = d4open(&other, name);
      _exit(d != nullptr ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Another process that keeps the table open (shared) until release().
  class Holder {
   public:
    explicit Holder(const char* name) {
      int ready[2], go[2];
      if (pipe(ready) != 0 || pipe(go) != 0) return;
      pid_ = fork();
      if (pid_ == 0) {
        close(ready[0]);
        close(go[1]);
        Code4 other;
        code4init(&other);
        other.logFile = "";
        Data4* d = d4open(&other, name);
        char c = d != nullptr ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        if (read(go[0], &c, 1) < 0) _exit(2);
        _exit(0);
      }
      close(ready[1]);
      close(go[0]);
      go_ = go[1];
      char c = 0;
      opened_ = read(ready[0], &c, 1) == 1 && c == 'y';
      close(ready[0]);
    }
    ~Holder() { release(); }
    bool opened() const { return opened_; }
    void release() {
      if (go_ < 0) return;
      close(go_);
      go_ = -1;
      int status = 0;
      waitpid(pid_, &status, 0);
    }

   private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool opened_ = false;
  };

  Code4 cb;
  RecordingCtx ctx;
  std::string dir_;
  std::filesystem::path old_;
};

// Runs a command and gives its standard output.
inline std::string runCommand(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Runs a script with an interpreter (from a file in the working folder) and gives its output,
// its errors included.
inline std::string runScript(const char* interpreter, const char* script) {
  const char* file = "reader.script";
  FILE* f = std::fopen(file, "w");
  if (f == nullptr) return "";
  std::fputs(script, f);
  std::fclose(f);
  std::string out = runCommand(std::string(interpreter) + " " + file + " 2>&1");
  std::remove(file);
  return out;
}
