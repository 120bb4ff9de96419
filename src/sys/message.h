// The one way both tools speak about a file: "PROG: NAME: WHY" on one line
// of standard error, with NAME escaped so that no name can break the line or
// pass for another. Every line either tool prints about a file comes here.
#ifndef SYS_MESSAGE_H
#define SYS_MESSAGE_H

#include <cstdio>
#include <string>
#include <string_view>

namespace message {

// Names the tool for every line: "pcxarray" or "cgapcx". Set once, first.
void set_program(const char* name);
const char* program();

// NAME as a line shows it: line feed, tab and carriage return as \n, \t and
// \r, a backslash as \\, other control bytes and DEL as \xhh; the rest as
// given.
std::string shown_name(std::string_view name);

// Prints "PROG: NAME: WHY" and a line feed, NAME shown as shown_name says.
// Allocates nothing, so it serves when memory has run out.
void report(std::FILE* err, const char* name, const char* why);
inline void report(std::FILE* err, const std::string& name, const std::string& why) {
  report(err, name.c_str(), why.c_str());
}

// Prints "PROG: WHY" and a line feed, for what concerns no one file; line
// breaks in WHY become spaces.
void report_plain(std::FILE* err, const std::string& why);
// The same for WHY as given, allocating nothing, as report does.
void report_plain(std::FILE* err, const char* why);

}  // namespace message

#endif
