// The names a picture's file name gives: the base name of pcxarray's output
// (and of cgapcx header's) and the C name of its size variable and array.
// Pure, so both tools and the tests take the one rule.
#ifndef LISTING_NAMES_H
#define LISTING_NAMES_H

#include <string>

// The output's name without ".c": the picture's name cut at the first space,
// full stop or line feed that follows the first character outside that set,
// so TITLE.PCX gives TITLE, .hidden.pcx gives .hidden and LOGO stays LOGO.
// Only the file part is cut: a full stop in a directory name must not send
// the output elsewhere.
std::string derive_base_name(const std::string& name);

// The C name of the size variable and the array: the base name's file part
// made an identifier (c_identifier), so that the directory does not enter it.
std::string symbol_name(const std::string& base_name);

#endif
