/*
 * Turns published properties into text for an editor and edited text back into property values.
 * ListProperties walks a component through ListOf, which goes down into the objects it holds and
 * gives their properties dotted paths such as "Font.Height"; ValueText makes each value's text.
 * SetPropertyText resolves such a path with FindPropertyPath, parses the text by the property's
 * kind and sets it on the object that owns it. Both directions need the form's root for events,
 * since handler names are kept by the root's class.
 */
#include "Properties.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include <plexa/pins/Naming.h>
#include <plexa/platform/core/Text.h>
#include <plexa/platform/forms/Design.h>

namespace designer {

namespace {

// Strips spaces and tabs only. The result is a view into S, so the text behind it must outlive it.
std::string_view Trimmed(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.remove_suffix(1);
  return S;
}

const char* KindName(const cp::TPropInfo& P) {
  switch (P.Kind) {
    case cp::tkInteger:
      return "integer";
    case cp::tkInt64:
      return "int64";
    case cp::tkBoolean:
      return "boolean";
    case cp::tkEnumeration:
      return "enumeration";
    case cp::tkSet:
      return "set";
    case cp::tkFloat:
      return "float";
    case cp::tkString:
      return "string";
    case cp::tkMethod:
      return "event";
    case cp::tkClass:
      return "component";
    default:
      return "unknown";
  }
}

std::string FloatText(double V) {
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  return std::string(Buf, R.ptr);
}

// Tells a reference to a component from an object such as a font, whose own properties are listed
// and edited. ListOf and FindPropertyPath must agree on this, or listed paths would not resolve.
bool IsComponentReference(const cp::TPropInfo& P) {
  return P.PropClass && P.PropClass->InheritsFrom(&cp::TComponent::StaticClass());
}

std::string ValueText(const cp::TObject& Obj, const cp::TPropInfo& P, cp::TComponent* Root) {
  switch (P.Kind) {
    case cp::tkInteger: {
      const int64_t V = cp::GetOrdProp(Obj, P);
      if (auto Name = cp::IntToIdent(P.Idents, static_cast<int32_t>(V))) return std::string(*Name);
      return cp::IntToStr(V);
    }
    case cp::tkInt64:
      return cp::IntToStr(cp::GetOrdProp(Obj, P));
    case cp::tkBoolean:
      return cp::GetOrdProp(Obj, P) ? "True" : "False";
    case cp::tkEnumeration: {
      const int64_t V = cp::GetOrdProp(Obj, P);
      // A value outside the names is shown as its number, which SetPropertyText does not take
      // back: it accepts names only.
      return V >= 0 && static_cast<size_t>(V) < P.Names.size() ? std::string(P.Names[V])
                                                                 : cp::IntToStr(V);
    }
    case cp::tkSet: {
      const auto Bits = static_cast<uint64_t>(cp::GetOrdProp(Obj, P));
      std::string S = "[";
      for (size_t I = 0; I < P.Names.size() && I < 64; ++I)
        if (Bits & (uint64_t{1} << I)) S += (S.size() > 1 ? ", " : "") + std::string(P.Names[I]);
      return S + "]";
    }
    case cp::tkFloat:
      return FloatText(cp::GetFloatProp(Obj, P));
    case cp::tkString:
      return cp::GetStrProp(Obj, P);
    case cp::tkMethod: {
      const cp::TMethod M = cp::GetMethodProp(Obj, P);
      if (!M || !Root) return {};
      // The property holds only a code pointer; the root's class maps it back to a name.
      const cp::TMethodInfo* Info = Root->ClassType().FindMethodByCode(M.Code);
      return Info ? Info->Name : std::string("(unnamed handler)");
    }
    case cp::tkClass: {
      auto* C = dynamic_cast<cp::TComponent*>(cp::GetObjectProp(Obj, P));
      return C ? C->Name() : std::string();
    }
    default:
      return {};
  }
}

void ListOf(cp::TObject& Obj, const std::string& Prefix, cp::TComponent* Root, int Depth,
            std::vector<TPropertyInfo>& Out) {
  // Bounds the recursion, so objects that refer back to one another cannot make it endless. The
  // component itself is depth 0.
  if (Depth > 8) return;
  for (const cp::TPropInfo* P : cp::GetPropInfos(Obj.ClassType())) {
    if (!P->IsReadable()) continue;
    // An object gets no entry of its own, only entries for its properties under the longer prefix;
    // a null one adds nothing.
    if (P->Kind == cp::tkClass && !IsComponentReference(*P)) {
      cp::TObject* Sub = cp::GetObjectProp(Obj, *P);
      // Pins are edited by linking; the other objects of the component show their properties.
      if (Sub && !plexa::InheritsFromClassName(Sub, "TPXPin"))
        ListOf(*Sub, Prefix + P->Name + ".", Root, Depth + 1, Out);
      continue;
    }
    TPropertyInfo I;
    I.Path = Prefix + P->Name;
    I.Kind = KindName(*P);
    // A description stores no reference to a component: an edit of one would be lost.
    I.ReadOnly = !P->IsWritable() || P->Kind == cp::tkClass;
    // A getter that raises costs only its own entry: the message stands in for the value, and the
    // entry is made read-only so that the message is not taken for an editable value.
    try {
      I.Value = ValueText(Obj, *P, Root);
    } catch (const std::exception& E) {
      I.Value = std::string("(") + E.what() + ")";
      I.ReadOnly = true;
    }
    if (P->Kind == cp::tkEnumeration || P->Kind == cp::tkSet)
      for (std::string_view N : P->Names) I.Choices.emplace_back(N);
    if (P->Kind == cp::tkInteger)
      for (const cp::TIdentMapEntry& E : P->Idents) I.Choices.emplace_back(E.Name);
    if (P->Kind == cp::tkBoolean) I.Choices = {"False", "True"};
    Out.push_back(std::move(I));
  }
}

// Reads an optional sign, an optional $ for hexadecimal, then digits to the end of the text. A
// second sign fails, since from_chars takes none for an unsigned type. Value is left alone on
// failure.
bool ParseInteger(std::string_view S, int64_t Min, int64_t Max, int64_t& Value) {
  S = Trimmed(S);
  bool Negative = false;
  if (!S.empty() && (S[0] == '-' || S[0] == '+')) {
    Negative = S[0] == '-';
    S.remove_prefix(1);
  }
  int Base = 10;
  if (!S.empty() && S[0] == '$') {
    Base = 16;
    S.remove_prefix(1);
  }
  if (S.empty()) return false;
  uint64_t U = 0;
  auto R = std::from_chars(S.data(), S.data() + S.size(), U, Base);
  if (R.ec != std::errc() || R.ptr != S.data() + S.size()) return false;
  // Applies to 32-bit properties only: for an int64 one Max is larger, and $FFFFFFFF stays
  // 4294967295. With a minus sign the digits are a plain magnitude, so -$10 is -16.
  if (Base == 16 && !Negative && Max <= std::numeric_limits<int32_t>::max() && U <= 0xFFFFFFFFu) {
    // $FFFFFFFF is the 32 bits of -1, as the text format reads it.
    Value = static_cast<int32_t>(static_cast<uint32_t>(U));
    return true;
  }
  // The negative range reaches one further than the positive: 9223372036854775808 passes only with
  // a minus sign. Negating while still unsigned avoids a signed overflow for that very value.
  if (U > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (Negative ? 1 : 0))
    return false;
  const int64_t V = Negative ? static_cast<int64_t>(0 - U) : static_cast<int64_t>(U);
  if (V < Min || V > Max) return false;
  Value = V;
  return true;
}

std::string Quoted(std::string_view S) { return "'" + std::string(S) + "'"; }

}  // namespace

std::vector<TPropertyInfo> ListProperties(cp::TComponent& C, cp::TComponent* Root) {
  std::vector<TPropertyInfo> Out;
  ListOf(C, "", Root, 0, Out);
  return Out;
}

// For "Font.Height", finds Font on C, steps into its object and looks up Height there. The result
// belongs to Owner, not to C, and must be read or set on Owner. Each part before the last must be
// a readable, non-null object that is not a component reference; otherwise the answer is nullptr
// and Owner is untouched.
const cp::TPropInfo* FindPropertyPath(cp::TComponent& C, std::string_view Path,
                                      cp::TObject*& Owner) {
  cp::TObject* Obj = &C;
  for (size_t Dot; (Dot = Path.find('.')) != std::string_view::npos;) {
    const cp::TPropInfo* P = Obj->ClassType().FindProperty(Path.substr(0, Dot));
    if (!P || P->Kind != cp::tkClass || !P->IsReadable() || IsComponentReference(*P)) return nullptr;
    Obj = cp::GetObjectProp(*Obj, *P);
    if (!Obj) return nullptr;
    Path.remove_prefix(Dot + 1);
  }
  Owner = Obj;
  return Obj->ClassType().FindProperty(Path);
}

// Answers an empty string when the value was set, else the reason it was not. Each kind parses the
// whole text before it calls a setter, so text that is refused leaves the property as it was.
std::string SetPropertyText(cp::TComponent& C, cp::TComponent* Root, std::string_view Path,
                            std::string_view Text) {
  cp::TObject* Obj = nullptr;
  const cp::TPropInfo* P = FindPropertyPath(C, Path, Obj);
  if (!P) return C.Name() + " has no property " + std::string(Path);
  if (!P->IsWritable()) return "the property " + std::string(Path) + " of " + C.Name() + " is read-only";
  if (P->Kind == cp::tkClass)
    return "the property " + std::string(Path) + " of " + C.Name() +
           " is read-only: descriptions store no references to components";
  const std::string Shown = Quoted(Text);
  switch (P->Kind) {
    case cp::tkInteger:
    case cp::tkInt64: {
      int64_t V = 0;
      // Names come before digits, so a colour can be given by the name ValueText shows for it.
      if (auto Named = cp::IdentToInt(P->Idents, Trimmed(Text))) {
        V = *Named;
      } else {
        const bool Wide = P->Kind == cp::tkInt64;
        if (!ParseInteger(Text, Wide ? std::numeric_limits<int64_t>::min() : INT32_MIN,
                          Wide ? std::numeric_limits<int64_t>::max() : INT32_MAX, V))
          return Shown + " is not " + (Wide ? "a 64-bit integer" : "a 32-bit integer") +
                 (P->Idents.empty() ? "" : " nor a name of one");
      }
      cp::SetOrdProp(*Obj, *P, V);
      return {};
    }
    case cp::tkBoolean: {
      const std::string_view T = Trimmed(Text);
      if (!cp::SameText(T, "True") && !cp::SameText(T, "False"))
        return Shown + " is neither True nor False";
      cp::SetOrdProp(*Obj, *P, cp::SameText(T, "True") ? 1 : 0);
      return {};
    }
    case cp::tkEnumeration: {
      const std::string_view T = Trimmed(Text);
      for (size_t I = 0; I < P->Names.size(); ++I)
        if (cp::SameText(P->Names[I], T)) {
          cp::SetOrdProp(*Obj, *P, static_cast<int64_t>(I));
          return {};
        }
      std::string Known;
      for (std::string_view N : P->Names) Known += (Known.empty() ? "" : ", ") + std::string(N);
      return Shown + " is not one of " + Known;
    }
    case cp::tkSet: {
      std::string_view T = Trimmed(Text);
      // Either bracket may be missing. Empty text and "[]" both give the empty set.
      if (!T.empty() && T.front() == '[') T.remove_prefix(1);
      if (!T.empty() && T.back() == ']') T.remove_suffix(1);
      uint64_t Bits = 0;
      // With names A, B, C, the text "A, C" sets bit 0, goes on with " C", sets bit 2 and stops
      // with 5. A trailing comma is accepted because only blanks follow it; a repeated member sets
      // the same bit again.
      while (!Trimmed(T).empty()) {
        const size_t Comma = T.find(',');
        const std::string_view E = Trimmed(T.substr(0, Comma));
        size_t I = 0;
        while (I < P->Names.size() && !cp::SameText(P->Names[I], E)) ++I;
        if (I == P->Names.size() || I >= 64)
          return Quoted(E) + " is not a member of the set " + std::string(Path);
        Bits |= uint64_t{1} << I;
        if (Comma == std::string_view::npos) break;
        T.remove_prefix(Comma + 1);
      }
      cp::SetOrdProp(*Obj, *P, static_cast<int64_t>(Bits));
      return {};
    }
    case cp::tkFloat: {
      const std::string_view T = Trimmed(Text);
      double V = 0;
      auto R = std::from_chars(T.data(), T.data() + T.size(), V);
      // from_chars stops quietly at the first character it cannot use, so the end is checked to
      // refuse "1.5x". It also reads "inf" and "nan", which isfinite turns away.
      if (T.empty() || R.ec != std::errc() || R.ptr != T.data() + T.size() || !std::isfinite(V))
        return Shown + " is not a number";
      cp::SetFloatProp(*Obj, *P, V);
      return {};
    }
    case cp::tkString:
      // Not trimmed, unlike the other kinds: blanks at the ends are part of a string's value.
      cp::SetStrProp(*Obj, *P, std::string(Text));
      return {};
    case cp::tkMethod: {
      const std::string_view T = Trimmed(Text);
      if (T.empty()) {
        // Empty text detaches the handler.
        cp::SetMethodProp(*Obj, *P, cp::TMethod{});
        return {};
      }
      if (!cp::IsValidIdent(T)) return Shown + " is not a valid name of an event handler";
      cp::TDesignClass* Class = cp::DesignClassOf(Root);
      if (!Class) return "only a form being designed takes event handlers by name";
      // The name has to be added before FindMethod looks it up. The Code of its entry is what
      // ValueText later searches for to show the name again.
      Class->AddMethodName(T);
      const cp::TMethodInfo* M = Class->Info().FindMethod(T);
      cp::SetMethodProp(*Obj, *P, cp::TMethod{M->Code, Root});
      return {};
    }
    default:
      return "the property " + std::string(Path) + " is of a kind that cannot be edited";
  }
}

}  // namespace designer
