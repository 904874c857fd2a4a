// Form descriptions as bytes and as text: reading a description into a root component, writing
// one, and converting between the binary and the text format (see README.md for the text).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/Errors.h>

namespace cp {

// A fault in a text description, with its place (both counted from 1; columns count bytes).
class EParserError : public EReadError {
 public:
  EParserError(std::string Problem, int32_t Line, int32_t Column);
  const std::string& Problem() const { return FProblem; }
  int32_t Line() const { return FLine; }
  int32_t Column() const { return FColumn; }

 private:
  std::string FProblem;
  int32_t FLine;
  int32_t FColumn;
};

// Reads the description in Bytes into Root (see TReader::ReadRootComponent); the description
// must fill Bytes.
void ReadComponentFromBytes(TComponent* Root, std::span<const uint8_t> Bytes);
std::vector<uint8_t> WriteComponentToBytes(TComponent* Root);

// Binary to text; raises EReadError naming the byte offset.
std::string ObjectBinaryToText(std::span<const uint8_t> Bytes);
// Text to binary; raises EParserError naming the line and column.
std::vector<uint8_t> ObjectTextToBinary(std::string_view Text);

}  // namespace cp
