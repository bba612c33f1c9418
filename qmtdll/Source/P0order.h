// Selecting open tables and index tags.
#pragma once

#include "platform/xbase/d4all.h"

// The n-th open table (from 1, in order of opening) and its default tag.
void select1(Code4* cb, Data4*& data, Tag4*& tag, int n, const char* source, unsigned line);
// The open table of that alias and its default tag (both none when no table has it).
void select1(Code4* cb, Data4*& data, Tag4*& tag, const char* alias, const char* source,
             unsigned line);
// n = 0 record order (none), otherwise the n-th tag of the table, selected.
Tag4* order1(Data4* data, int n);
// The tag of that name, selected; record order and none when the table lacks it.
Tag4* order1(Data4* data, const char* name);
