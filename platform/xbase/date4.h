// Internal to the table engine: the calendar arithmetic behind the date4... calls and the date
// functions of expressions. Day numbers are true Julian day numbers (2000-01-01 is 2451545) on
// the proleptic Gregorian calendar; 0 stands for "no date".
#pragma once

namespace xb_date {
// Julian day of a civil date, without checking that the date exists (year 0 is allowed, as the
// lowest date-time of searches asks for it).
long julianOf(int year, int month, int day);
// The civil date of a Julian day (> 0).
void civilOf(long julian, int* year, int* month, int* day);
bool isValid(int year, int month, int day);
// 8 bytes "CCYYMMDD" or blanks; no terminator written
void writeDate8(char* out, long julian);
// the year a two-digit year stands for when no century is given: within 20 years ahead of today
int yearOfTwoDigits(int yy);
long todayJulian();
long long nowMilliseconds();  // milliseconds since Julian day 0, local time
}  // namespace xb_date
