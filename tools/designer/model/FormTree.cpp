/*
 * Splits a binary form description into nested objects and joins it again, copying stored bytes
 * rather than decoding values. ParseObject cuts slices at the reader's positions and WriteObject
 * lays them down in the same order, so an untouched tree gives the same bytes. Only Header and
 * each property's Bytes are written: the ClassName and Name strings serve lookups, and changing
 * one of them alone does not alter the output. New bytes come from PropertyBytes and go in through
 * PutProperty.
 */
#include "FormTree.h"

#include <plexa/platform/core/Text.h>
#include <plexa/platform/streaming/Reader.h>
#include <plexa/platform/streaming/Streams.h>

namespace designer {

namespace {

std::vector<uint8_t> Slice(std::span<const uint8_t> Bytes, int64_t From, int64_t To) {
  return {Bytes.begin() + From, Bytes.begin() + To};
}

// Bytes must be the span that R reads from its start, because R.Position() serves as an index into
// it.
TTreeObject ParseObject(cp::TReader& R, std::span<const uint8_t> Bytes) {
  TTreeObject O;
  const int64_t Start = R.Position();
  cp::TReader::TObjectHeader H = R.ReadObjectHeader();
  O.Header = Slice(Bytes, Start, R.Position());
  O.ClassName = std::move(H.ClassName);
  O.Name = std::move(H.Name);
  while (!R.EndOfList()) {
    const int64_t At = R.Position();
    TTreeProperty P;
    P.Name = R.ReadPropName();
    R.SkipValue();
    P.Bytes = Slice(Bytes, At, R.Position());
    O.Properties.push_back(std::move(P));
  }
  R.ReadPropertiesEnd();
  while (!R.EndOfList()) O.Children.push_back(ParseObject(R, Bytes));
  R.ReadObjectEnd();
  return O;
}

void Append(std::vector<uint8_t>& Out, const std::vector<uint8_t>& Part) {
  Out.insert(Out.end(), Part.begin(), Part.end());
}

void WriteObject(const TTreeObject& O, std::vector<uint8_t>& Out) {
  Append(Out, O.Header);
  for (const TTreeProperty& P : O.Properties) Append(Out, P.Bytes);
  // Two end marks per object: this one closes the properties, the last one the children. Both are
  // written even for empty lists, as ParseObject reads both.
  Out.push_back(cp::vaNull);
  for (const TTreeObject& C : O.Children) WriteObject(C, Out);
  Out.push_back(cp::vaNull);
}

// The value of a property's stored bytes, as a reader placed on it.
template <class F>
void ReadValueOf(const TTreeProperty& P, F&& Read) {
  cp::TSpanStream S(P.Bytes);
  cp::TReader R(S);
  R.ReadPropName();
  Read(R);
}

}  // namespace

TTreeObject ParseTree(std::span<const uint8_t> Bytes) {
  cp::TSpanStream S(Bytes);
  cp::TReader R(S);
  R.ReadSignature();
  TTreeObject Root = ParseObject(R, Bytes);
  if (S.Remaining() > 0)
    R.Error("Unexpected data after the end of the description", R.Position());
  return Root;
}

std::vector<uint8_t> WriteTree(const TTreeObject& Root) {
  // ParseTree reads the signature but keeps it nowhere in the tree, so it is put back here.
  std::vector<uint8_t> Out = {'T', 'P', 'F', '0'};
  WriteObject(Root, Out);
  return Out;
}

// Letter case counts here, unlike in property names. The pointer leads into a Children vector and
// is good only until that vector changes.
TTreeObject* FindObject(TTreeObject& Root, std::string_view Name) {
  if (Root.Name == Name) return &Root;
  for (TTreeObject& C : Root.Children)
    if (TTreeObject* Found = FindObject(C, Name)) return Found;
  return nullptr;
}

std::vector<uint8_t> PropertyBytes(std::string_view Name,
                                   const std::function<void(cp::TWriter&)>& WriteValue) {
  cp::TMemoryStream S;
  cp::TWriter W(S);
  W.WritePropName(Name);
  WriteValue(W);
  return S.TakeBytes();
}

void PutProperty(TTreeObject& Object, std::string_view Name, std::vector<uint8_t> Bytes,
                 std::string_view After) {
  size_t Place = Object.Properties.size();
  for (size_t I = 0; I < Object.Properties.size(); ++I) {
    TTreeProperty& P = Object.Properties[I];
    // An existing property keeps its place whatever After says, so the search goes on after a
    // Place is found. With Left, Top, Caption and After "Top", Place is 2 and a new property lands
    // before Caption.
    if (cp::SameText(P.Name, Name)) {
      P.Bytes = std::move(Bytes);
      return;
    }
    if (!After.empty() && P.Name.size() >= After.size() &&
        cp::SameText(std::string_view(P.Name).substr(0, After.size()), After))
      Place = I + 1;
  }
  Object.Properties.insert(Object.Properties.begin() + static_cast<std::ptrdiff_t>(Place),
                           TTreeProperty{std::string(Name), std::move(Bytes)});
}

bool DropProperty(TTreeObject& Object, std::string_view Name) {
  for (auto It = Object.Properties.begin(); It != Object.Properties.end(); ++It)
    if (cp::SameText(It->Name, Name)) {
      Object.Properties.erase(It);
      return true;
    }
  return false;
}

void ForEachIdentifierValue(
    const TTreeObject& Object,
    const std::function<void(const TTreeObject&, const std::string&, const std::string&)>& Visit) {
  for (const TTreeProperty& P : Object.Properties)
    ReadValueOf(P, [&](cp::TReader& R) {
      // Only the outermost value is tested: identifiers inside a list are not visited.
      if (R.NextValue() == cp::vaIdent) Visit(Object, P.Name, R.ReadIdent());
    });
  for (const TTreeObject& C : Object.Children) ForEachIdentifierValue(C, Visit);
}

}  // namespace designer
