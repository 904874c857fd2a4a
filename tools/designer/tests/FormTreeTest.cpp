// The description as a tree of stored properties: read and written back byte for byte, and
// edited property by property.
#include <gtest/gtest.h>

#include <plexa/platform/streaming/FormStreaming.h>
#include <plexa/platform/streaming/Writer.h>

#include "FormTree.h"

namespace designer::test {
namespace {

// Converts a description text to bytes, parses them into a tree and expects WriteTree to return
// the very same bytes; the tree is then edited with PutProperty and DropProperty and checked again
// as text. The steps share one Tree and one Idents list, so their order counts: the first walk
// must find nothing before Child1 gets its link. Bytes stays unchanged throughout, as the source
// of the damaged copies at the end.
TEST(FormTreeTest, EveryKindOfValueComesBackByteForByte) {
  const std::string Text =
      "inherited Form1: TForm1 [2]\n"
      "  Caption = 'A'#13'b'\n"
      "  Values = (\n    1\n    2.5\n    'x'\n    Ident)\n"
      "  Data = { 00FF }\n"
      "  Style = [a, b]\n"
      "  Items = <\n    item\n      Name = 'n'\n    end>\n"
      "  Wide = w'w'\n  Big = 5L\n  Money = 1.5c\n  Single = 2.5s\n  Double = 2.5r\n"
      "  Date = 2.5d\n  Utf = u'u'\n  Nil = nil\n"
      "  object Child1: TChild\n    Tag = 3\n    object Grand1: TGrand\n    end\n  end\n"
      "end\n";
  const std::vector<uint8_t> Bytes = cp::ObjectTextToBinary(Text);
  TTreeObject Tree = ParseTree(Bytes);
  EXPECT_EQ(WriteTree(Tree), Bytes);
  EXPECT_EQ(Tree.ClassName, "TForm1");
  ASSERT_EQ(Tree.Children.size(), 1u);
  EXPECT_EQ(FindObject(Tree, "Grand1")->ClassName, "TGrand");
  EXPECT_EQ(FindObject(Tree, "Nobody"), nullptr);

  std::vector<std::string> Idents;
  ForEachIdentifierValue(Tree, [&](const TTreeObject& O, const std::string& P, const std::string& V) {
    Idents.push_back(O.Name + "." + P + "=" + V);
  });
  EXPECT_EQ(Idents, std::vector<std::string>{});  // "Ident" is in a list, nil is no identifier

  TTreeObject* Child = FindObject(Tree, "Child1");
  PutProperty(*Child, "Input.SourcePin", PropertyBytes("Input.SourcePin", [](cp::TWriter& W) {
                W.WriteIdent("Clock1.Output");
              }),
              "Input.");
  // "TAG" must find the stored "Tag" whatever the case. The spelling in the output comes from the
  // new bytes, which carry "Tag".
  PutProperty(*Child, "TAG", PropertyBytes("Tag", [](cp::TWriter& W) { W.WriteInteger(4); }), "");
  ForEachIdentifierValue(Tree, [&](const TTreeObject& O, const std::string& P, const std::string& V) {
    Idents.push_back(O.Name + "." + P + "=" + V);
  });
  // Idents was not cleared after the first walk; that walk left it empty, so exactly one entry is
  // expected here.
  EXPECT_EQ(Idents, std::vector<std::string>{"Child1.Input.SourcePin=Clock1.Output"});
  std::string Out = cp::ObjectBinaryToText(WriteTree(Tree));
  // Tag went in second but is expected first: replacing a property keeps its place, while the new
  // link follows it.
  EXPECT_NE(Out.find("    Tag = 4\n    Input.SourcePin = Clock1.Output\n"), std::string::npos) << Out;
  EXPECT_TRUE(DropProperty(*Child, "input.sourcepin"));
  // The first call already removed the property, so a second one reports that nothing was found.
  EXPECT_FALSE(DropProperty(*Child, "Input.SourcePin"));
  Out = cp::ObjectBinaryToText(WriteTree(Tree));
  EXPECT_EQ(Out.find("SourcePin"), std::string::npos);

  // Broken descriptions are refused with the reader's errors.
  std::vector<uint8_t> Cut(Bytes.begin(), Bytes.end() - 3);
  EXPECT_THROW(ParseTree(Cut), cp::EReadError);
  // One zero byte after a complete description is enough to be refused, so leftover input is an
  // error just as missing input is.
  std::vector<uint8_t> Longer = Bytes;
  Longer.push_back(0);
  EXPECT_THROW(ParseTree(Longer), cp::EReadError);
}

}  // namespace
}  // namespace designer::test
