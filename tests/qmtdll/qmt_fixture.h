// Shared by the utility library's tests: a private folder as the working folder, an engine
// instance started as the program starts it, and a scripted presenter for boxes, keys and the
// status line.
#pragma once

#include <functional>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/xbase/file4.h"
#include "qmtdll.h"

struct ScriptedUi {
  std::vector<qmt::Box> boxes;
  std::vector<std::string> statuses;
  std::vector<std::string> clipboard;
  std::deque<int> answers;  // box answers; empty: the default button
  std::deque<int> keys;     // keys a wait sees, one per poll; empty: none
  int polls = 0;
  std::function<void(int)> onPoll;  // told the number of each poll, before it waits

  static int defaultOf(const qmt::Box& b) {
    if (b.buttons == qmt::Buttons::yesNoCancel)
      return b.defaultButton == 0 ? qmt::IDYES : b.defaultButton == 1 ? qmt::IDNO : qmt::IDCANCEL;
    if (b.buttons == qmt::Buttons::yesNo) return b.defaultButton == 0 ? qmt::IDYES : qmt::IDNO;
    return qmt::IDOK;
  }
  void install() {
    qmt::Ui ui;
    ui.box = [this](const qmt::Box& b) {
      boxes.push_back(b);
      if (answers.empty()) return defaultOf(b);
      int a = answers.front();
      answers.pop_front();
      return a;
    };
    ui.status = [this](const std::string& s) { statuses.push_back(s); };
    ui.key = [this](int ms) {
      ++polls;
      if (onPoll) onPoll(polls);
      usleep(static_cast<useconds_t>(ms) * 1000);
      if (keys.empty()) return -1;
      int k = keys.front();
      keys.pop_front();
      return k;
    };
    ui.clipboard = [this](const std::string& s) { clipboard.push_back(s); };
    ui.beep = [](int, int) {};
    qmt::setUi(ui);
  }
  ~ScriptedUi() { qmt::setUi({}); }
};

class InFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qmtdll_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
  std::filesystem::path old_;
};

// A folder and an engine instance started with d0init.
class WithEngine : public InFolder {
 protected:
  void SetUp() override {
    InFolder::SetUp();
    d0init(cb_);
  }
  void TearDown() override {
    code4close(&cb_);
    InFolder::TearDown();
  }
  // A table of a 10-character key field NAME and a number QTY, with the tag NAME when indexed.
  Data4* makeTable(const char* name, const std::vector<std::string>& keys, bool indexed,
                   const char* filter = nullptr) {
    static const FIELD4INFO fields[] = {
        {"NAME", 'C', 10, 0, 0}, {"QTY", 'N', 5, 0, 0}, {nullptr, 0, 0, 0, 0}};
    TAG4INFO tags[] = {{name, "NAME", filter, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
    Data4* d = d4create(&cb_, name, fields, indexed ? tags : nullptr);
    if (!d) return nullptr;
    for (const std::string& k : keys) {
      d4appendStart(d, 0);
      d4blank(d);
      d4recall(d);
      f4assign(d4field(d, "NAME"), k.c_str());
      d4append(d);
    }
    return d;
  }
  Code4 cb_;
};
