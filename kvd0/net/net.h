// The small pieces of the online services: the vendor server of an installation code, the
// connection test, and the readers of the small text files the server sends.
#pragma once

#include <string>

// The server host for an installation code: "QEL…" the vendor's server host (a setting),
// "TST…" the local test server "127.0.0.1"; any other code gives false and out the text
// "ERR 簡稱不符" (code-page text) for the caller to show.
bool GetHTTPADDR(std::string& out, const char* code);
// 1 when a TCP connection to the outside web host (settings: web_host, web_port) opens within
// the time-out, else 0. Changes no setting of the system or the user. Without a web host set
// there is nothing to test and the answer is 1 (the service's own connection then reports).
int IsInternetConnected();
// out := the first word (up to a blank, CR, tab or LF) of the file's first len + 1 bytes, at
// most len characters; 5 blanks when the file cannot be read.
void get_ver(std::string& out, const char* file, int len);
// out := the first word of the file's first 95 bytes; 30 blanks when it cannot be read.
void get_ip(std::string& out, const char* file);
