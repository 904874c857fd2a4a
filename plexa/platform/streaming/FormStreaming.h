/// @file
/// Form descriptions as bytes and as text: reading a description into a root component, writing
/// one, and converting between the binary and the text format (see README.md for the text).
///
/// A read fails with an error that says where: the text paths (ReadComponentFromText,
/// ObjectTextToBinary) at the line and column of the text ("Line 3, column 5: ..."), the binary
/// ones at a byte offset ("at byte 35"). Read a text with ReadComponentFromText rather than
/// through ObjectTextToBinary and ReadComponentFromBytes, which can only name the byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <plexa/platform/core/Component.h>
#include <plexa/platform/core/Errors.h>
#include <plexa/platform/streaming/Reader.h>

namespace cp {

/// A fault in a text description, with its place (Line and Column of the base).
class EParserError : public EReadError {
 public:
  /// The fault Problem at Line and Column of the text (from 1).
  EParserError(std::string Problem, int32_t Line, int32_t Column);
};

/// Reads the description in Bytes into Root (see TReader::ReadRootComponent); the description
/// must fill Bytes. Errors name the byte offset they are about.
void ReadComponentFromBytes(TComponent* Root, std::span<const uint8_t> Bytes);
/// The binary description of Root and its children; EWriteError for a tree that would not read
/// back the same (see TWriter).
std::vector<uint8_t> WriteComponentToBytes(TComponent* Root);

/// Binary to text; raises EReadError naming the byte offset.
std::string ObjectBinaryToText(std::span<const uint8_t> Bytes);
/// Text to binary; raises EParserError naming the line and column.
std::vector<uint8_t> ObjectTextToBinary(std::string_view Text);
/// The same, noting in Map which place of Text each part of the binary comes from.
std::vector<uint8_t> ObjectTextToBinary(std::string_view Text, TTextMap& Map);

/// Reads a text description into Root, as ReadComponentFromBytes reads its binary form. Faults
/// of the text raise EParserError; errors met while reading into the components keep their
/// class (EClassNotFound for an unknown class, EComponentError for a bad or duplicate name,
/// EReadError for an unknown property or a bad value, and whatever a property's setter raises)
/// and carry the line and column of the text they are about (Exception::Line, Column).
void ReadComponentFromText(TComponent* Root, std::string_view Text);

}  // namespace cp
