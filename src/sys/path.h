// Where the file part of a path starts, the one rule for the tool's names,
// its C names and its companion's files. Pure: no system call, so the core
// takes it too.
#ifndef SYS_PATH_H
#define SYS_PATH_H

#include <cstddef>
#include <string_view>

namespace platform {

// Just after the path's last directory separator, or 0 when it has none.
// On Windows '\\' separates as '/' does, and a drive's ':' ends the drive:
// C:TITLE.PCX is TITLE.PCX in the current directory of drive C.
inline std::size_t file_name_start(std::string_view path) {
#ifdef _WIN32
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) return slash + 1;
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive ? 2 : 0;
#else
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
#endif
}

}  // namespace platform

#endif
