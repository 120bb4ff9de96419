/*
 * Cuts a picture's path down to an output base name, and makes that name's file part a C
 * identifier.
 */
#include "names.h"

#include <string_view>

#include "c_writer.h"
#include "path.h"

std::string derive_base_name(const std::string& name) {
  const std::size_t file = platform::file_name_start(name);
  const char* const delimiters = " .\n";
  const std::size_t start = name.find_first_not_of(delimiters, file);
  // A file part of delimiters alone has no place to cut.
  if (start == std::string::npos) return name;
  return name.substr(0, name.find_first_of(delimiters, start));
}

std::string symbol_name(const std::string& base_name) {
  return c_identifier(std::string_view(base_name).substr(platform::file_name_start(base_name)));
}
