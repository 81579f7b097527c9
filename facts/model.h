// The tables as the templates see them: the project's table (viewers.json)
// with each program's table (NAME/facts.json) under "programs", and what is
// derived from them, worked out here once for every format.
#pragma once

#include "json.h"

#include <string>

namespace facts {

// The whole of a file, as bytes; throws JsonError when it cannot be read.
std::string readFile(const std::string &path);

// Reads PROJECT_TABLE and the table of each program it lists (NAME/facts.json
// beside it); throws JsonError naming the file and the fact that is wrong.
Value loadTables(const std::string &projectTable);

// The key's words for that key alone: a row shared by several keys says
// "that axis" for each key's own ("the x axis").
std::string ownWords(const std::string &words, const std::string &key);

}  // namespace facts
