// One run of pcxarray: the picture checked and its source written beside it.
#ifndef PCXARRAY_CONVERT_H
#define PCXARRAY_CONVERT_H

#include <string>

#include "names.h"  // derive_base_name and symbol_name, the output's names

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
