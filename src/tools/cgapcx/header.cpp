// cgapcx header: the C header that declares converted pictures, NAME_SIZE
// and NAME with their CGA mode and colour-select value, written through a
// temporary file and a rename. The CMake function's HEADER runs it too, so
// the text has one writer (src/listing/c_header).
#include <cstdio>
#include <string>
#include <vector>

#include "c_header.h"
#include "check_input.h"
#include "commands.h"
#include "files.h"
#include "message.h"
#include "names.h"
#include "path.h"
#include "picture_check.h"
#include "picture_input.h"

namespace {

struct labelled {
  std::string label;
  std::string path;
};

command_end fail(std::FILE* err, const std::string& name, const std::string& why) {
  message::report(err, name, why);
  return {1, {}};
}

// The pictures of a list file, one "LABEL<tab>PICTURE" a line, or why not.
std::string read_list(const std::string& list, std::vector<labelled>& out) {
  // A list names a few pictures; far more than any would is no list.
  constexpr std::size_t MOST_LIST_BYTES = std::size_t{1} << 20;
  input_reader file;
  if (std::string why = file.open(list); !why.empty()) return why;
  if (std::string why = file.read_until(MOST_LIST_BYTES + 1); !why.empty()) return why;
  if (file.data().size() > MOST_LIST_BYTES) return "too large a list (more than 1 MiB)";
  const std::string text(file.data().begin(), file.data().end());
  std::size_t line_number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    ++line_number;
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos)
      return "line " + std::to_string(line_number) + " has no tab between a label and a picture";
    out.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  if (out.empty()) return "names no picture";
  return {};
}

// The declarations of one picture, from what cgapcx check reads of it.
std::string describe(const labelled& picture, header_picture& out) {
  const picture_bytes file = read_for_check(picture.path);
  if (!file.error.empty()) return file.error;
  const check_result r = check_picture(message::shown_name(picture.path), file.bytes.data(),
                                       file.bytes.size(), file.size);
  if (!r.accepted) return "refused by pcxarray (cgapcx check says why)";
  out.label = picture.label;
  out.symbol = symbol_name(derive_base_name(picture.path));
  if (r.choice)
    out.cga = header_picture::screen{r.choice->mode(), r.choice->colour_select(),
                                     r.choice->describe()};
  else
    out.why_none =
        "cgapcx check finds no CGA mode and palette in its colour map (cgapcx make gives a "
        "picture one)";
  return {};
}

}  // namespace

command_end run_header(const header_options& o, std::FILE* err) {
  std::vector<labelled> pictures;
  if (!o.list.empty()) {
    if (const std::string why = read_list(o.list, pictures); !why.empty())
      return fail(err, o.list, why);
  } else {
    pictures.push_back({o.picture, o.picture});
  }
  const std::string output =
      o.output.empty() ? derive_base_name(o.picture) + ".h" : o.output;
  std::vector<header_picture> declared(pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    if (const std::string why = describe(pictures[i], declared[i]); !why.empty())
      return fail(err, pictures[i].path, why);
    if (same_file(pictures[i].path, output))
      return fail(err, output, "output would overwrite the picture");
    for (std::size_t j = 0; j < i; ++j)
      if (declared[j].symbol == declared[i].symbol)
        return fail(err, pictures[i].path,
                    "declares " + declared[i].symbol + " as " + pictures[j].path + " does");
  }
  const std::string name =
      o.name.empty() ? output.substr(platform::file_name_start(output)) : o.name;
  const std::string text = format_header(name, declared);
  const std::string error = replace_file(output, std::vector<std::uint8_t>(text.begin(), text.end()));
  if (!error.empty()) return fail(err, output, error);
  return {0, {}};
}
