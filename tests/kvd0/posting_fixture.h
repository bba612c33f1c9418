// The posting procedures' tests: the shared private data folder (the working folder while the
// test runs, as tables are opened by bare name), real tables made by their definitions and opened
// shared on its engine instance, the message boxes shown, and helpers to write and read records.
#pragma once

#include <gtest/gtest.h>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dbase.h"
#include "dbase_fixture.h"
#include "platform/codepage/codepage.h"

using FieldValues = std::initializer_list<std::pair<const char*, std::string>>;

class PostingFolder : public DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    qmt::Ui ui;
    ui.box = [this](const qmt::Box& b) {
      boxes.push_back(cp::toUtf8(b.text));
      return qmt::IDOK;
    };
    ui.key = [this](int) { return esc_on_wait ? 27 : -1; };
    ui.status = [](const std::string&) {};
    qmt::setUi(ui);
  }

  // Makes each table with its definition and opens it shared.
  void open(std::initializer_list<std::pair<int (*)(int, CodGeni*), const char*>> tables) {
    for (auto [chk, name] : tables) {
      ASSERT_EQ(chk(0, &ctx), 0) << name;
      ASSERT_EQ(ctx.net_use2(name, "test", __LINE__), 0) << name;
    }
  }
  Data4* table(const char* alias) { return code4data(&cb, alias); }
  // Another user (the engine instance other) opens the table and holds its whole-table lock.
  Data4* lockedByAnother(Code4& other, const char* name) {
    d0init(other);
    Data4* d = d4open(&other, name);
    EXPECT_NE(d, nullptr) << name;
    if (d) {
      EXPECT_EQ(d4lockFile(d), 0);
    }
    return d;
  }

  // Appends a record: blank, then the given fields (numbers by their text).
  long append(const char* alias, FieldValues values) {
    Data4* d = table(alias);
    EXPECT_NE(d, nullptr) << alias;
    if (!d) return 0;
    EXPECT_EQ(d4appendStart(d, 0), 0);
    d4blank(d);
    set(d, values);
    EXPECT_EQ(d4append(d), 0);
    return d4recNo(d);
  }
  // Changes fields of record rec and writes it.
  void change(const char* alias, long rec, FieldValues values) {
    Data4* d = table(alias);
    ASSERT_EQ(d4go(d, rec), 0);
    set(d, values);
    ASSERT_EQ(d4write(d, rec), 0);
  }
  void remove(const char* alias, long rec) {
    Data4* d = table(alias);
    ASSERT_EQ(d4go(d, rec), 0);
    d4delete(d);
    ASSERT_EQ(d4write(d, rec), 0);
  }
  std::string str(const char* alias, long rec, const char* field) {
    Data4* d = table(alias);
    d4go(d, rec);
    std::string s = f4str(d4field(d, field));
    return s.erase(s.find_last_not_of(' ') + 1);
  }
  double num(const char* alias, long rec, const char* field) {
    Data4* d = table(alias);
    d4go(d, rec);
    return f4double(d4field(d, field));
  }

  std::vector<std::string> boxes;  // the texts of the message boxes shown, in UTF-8
  bool esc_on_wait = false;        // a lock wait is given up at once

 private:
  static void set(Data4* d, FieldValues values) {
    for (auto& [name, value] : values) {
      Field4* f = d4field(d, name);
      ASSERT_NE(f, nullptr) << name;
      if (f4type(f) == 'N' || f4type(f) == 'F')
        f4assignDouble(f, std::stod(value));
      else
        f4assign(f, value.c_str());
    }
  }
};
