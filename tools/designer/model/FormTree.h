// A binary form description as a tree of objects whose properties are kept as their stored
// bytes, so that a few of them can be replaced, added or dropped and the rest written back
// exactly as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <plexa/platform/streaming/Writer.h>

namespace designer {

struct TTreeProperty {
  std::string Name;
  std::vector<uint8_t> Bytes;  // the stored name and value
};

struct TTreeObject {
  std::vector<uint8_t> Header;  // prefix, class name and name, as stored
  std::string ClassName, Name;
  std::vector<TTreeProperty> Properties;
  std::vector<TTreeObject> Children;
};

// Parses a whole description (signature included); raises the reader's errors.
TTreeObject ParseTree(std::span<const uint8_t> Bytes);
// The description again: what ParseTree read gives back the same bytes.
std::vector<uint8_t> WriteTree(const TTreeObject& Root);

// The object named Name: Root, or one stored under it (depth first); nullptr when none is.
TTreeObject* FindObject(TTreeObject& Root, std::string_view Name);

// A property's stored bytes: its name, then the value that WriteValue writes.
std::vector<uint8_t> PropertyBytes(std::string_view Name,
                                   const std::function<void(cp::TWriter&)>& WriteValue);

// Replaces the property of that name (letter case ignored), or adds it after the last property
// whose name starts with After (at the end when none does).
void PutProperty(TTreeObject& Object, std::string_view Name, std::vector<uint8_t> Bytes,
                 std::string_view After);
// Answers whether there was one to drop.
bool DropProperty(TTreeObject& Object, std::string_view Name);

// Calls Visit(object, property name, identifier) for every property of Object and the objects
// under it whose value is one identifier.
void ForEachIdentifierValue(
    const TTreeObject& Object,
    const std::function<void(const TTreeObject&, const std::string&, const std::string&)>& Visit);

}  // namespace designer
