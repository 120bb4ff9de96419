// One run of pcxarray: the picture checked and its source written beside it.
#ifndef PCXARRAY_CONVERT_H
#define PCXARRAY_CONVERT_H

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

// What a run came to, and for a failure what its message says.
struct outcome {
  enum { written, refused, failed } result;
  std::string name;
  std::string why;
};

// Checks the picture and writes its source. The picture is opened once, and
// its header checked and its data read through that one descriptor, so the
// file that was checked is the file that is converted, whatever happens to
// its name meanwhile. Every file the run opened or made is closed or removed
// when this returns, before any message is printed.
outcome convert_picture(const std::string& name);

#endif
