// Whole-file reads and writes of fixture and result files.
#pragma once

#include <cstddef>
#include <string>

namespace popr::testkit {

// The bytes of the file at path, empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Creates or replaces the file at path with exactly bytes; throws when it
// cannot.
void WriteFile(const std::string& path, const std::string& bytes);
// True when path names anything, a dangling link included.
bool Exists(const std::string& path);
// How often part stands in text, without overlaps: the marks of a file read,
// such as the charts of a page.
size_t Occurrences(const std::string& text, const std::string& part);

}  // namespace popr::testkit
