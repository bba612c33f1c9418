// The utility library: what the rest of the system includes.
#pragma once

#include "platform/codepage/codepage.h"
#include "platform/xbase/d4all.h"

#include "P0cdate.h"
#include "P0copy2.h"
#include "P0expr.h"
#include "P0glob.h"
#include "P0l0seq.h"
#include "P0mixstr.h"
#include "P0mov.h"
#include "P0msg.h"
#include "P0objstr.h"
#include "P0order.h"
#include "P0str.h"
#include "P0str1.h"
#include "P0tmpmk.h"
#include "P0traday.h"
