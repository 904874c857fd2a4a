/*
 * Decides whether an identifier can name the generated array, by running it through a chain of
 * tests and answering with the reason of the first that fails. Two name tables back the chain, one
 * of keywords and one of the names the C headers bring in. Each table is a function-local static,
 * built at its first use and kept for later calls. A name that passes the whole chain yields the
 * empty text.
 */
#include "CppNames.h"

#include <set>

namespace formconv {

namespace {

// C++20's keywords and alternative tokens.
const std::set<std::string_view>& Keywords() {
  // The views point at string literals, which live as long as the program, so the set needs no
  // copies of its own.
  static const std::set<std::string_view> K = {
      "alignas",       "alignof",     "and",
      "and_eq",        "asm",         "auto",
      "bitand",        "bitor",       "bool",
      "break",         "case",        "catch",
      "char",          "char8_t",     "char16_t",
      "char32_t",      "class",       "compl",
      "concept",       "const",       "consteval",
      "constexpr",     "constinit",   "const_cast",
      "continue",      "co_await",    "co_return",
      "co_yield",      "decltype",    "default",
      "delete",        "do",          "double",
      "dynamic_cast",  "else",        "enum",
      "explicit",      "export",      "extern",
      "false",         "float",       "for",
      "friend",        "goto",        "if",
      "inline",        "int",         "long",
      "mutable",       "namespace",   "new",
      "noexcept",      "not",         "not_eq",
      "nullptr",       "operator",    "or",
      "or_eq",         "private",     "protected",
      "public",        "register",    "reinterpret_cast",
      "requires",      "return",      "short",
      "signed",        "sizeof",      "static",
      "static_assert", "static_cast", "struct",
      "switch",        "template",    "this",
      "thread_local",  "throw",       "true",
      "try",           "typedef",     "typeid",
      "typename",      "union",       "unsigned",
      "using",         "virtual",     "void",
      "volatile",      "wchar_t",     "while",
      "xor",           "xor_eq",
  };
  return K;
}

// What <cstddef> and <cstdint> may declare or define outside namespace std: the C library's
// types and macros of <stddef.h> and <stdint.h>.
const std::set<std::string>& HeaderNames() {
  static const std::set<std::string> N = [] {
    std::set<std::string> S = {"size_t",    "ptrdiff_t", "max_align_t", "nullptr_t",
                               "rsize_t",   "NULL",      "offsetof",    "intptr_t",
                               "uintptr_t", "intmax_t",  "uintmax_t"};
    // Enters the macros that go with one type: Limits("INT8", true, true) adds INT8_MIN, INT8_MAX,
    // INT8_WIDTH and INT8_C. Unsigned types have no _MIN macro, hence the flag.
    auto Limits = [&S](const std::string& Base, bool Signed, bool Constant) {
      if (Signed) S.insert(Base + "_MIN");
      S.insert(Base + "_MAX");
      S.insert(Base + "_WIDTH");
      if (Constant) S.insert(Base + "_C");
    };
    for (const char* Bits : {"8", "16", "32", "64"}) {
      // The empty Kind gives the exact-width types, such as int16_t; "_least" gives int_least16_t.
      for (const char* Kind : {"", "_least", "_fast"}) {
        S.insert(std::string("int") + Kind + Bits + "_t");
        S.insert(std::string("uint") + Kind + Bits + "_t");
      }
      Limits(std::string("INT") + Bits, true, true);
      Limits(std::string("UINT") + Bits, false, true);
      // No _C macros here: the standard has INT16_C but no INT_LEAST16_C.
      for (const char* Kind : {"_LEAST", "_FAST"}) {
        Limits(std::string("INT") + Kind + Bits, true, false);
        Limits(std::string("UINT") + Kind + Bits, false, false);
      }
    }
    Limits("INTPTR", true, false);
    Limits("UINTPTR", false, false);
    Limits("INTMAX", true, true);
    Limits("UINTMAX", false, true);
    // WCHAR_MIN and WINT_MIN exist whether or not their types are signed, so these bases are
    // entered as signed.
    for (const char* Base : {"PTRDIFF", "SIG_ATOMIC", "WCHAR", "WINT"}) Limits(Base, true, false);
    Limits("SIZE", false, false);
    S.insert("RSIZE_MAX");
    return S;
  }();
  return N;
}

bool HasDoubleUnderscore(std::string_view S) {
  return S.find("__") != std::string_view::npos;
}

}  // namespace

// The order decides which reason is told: "__x" is refused for its leading underscore, not for the
// two in a row.
std::string WhyNotAnArrayName(std::string_view Name) {
  if (Keywords().count(Name)) return "it is a C++ keyword";
  if (Name.starts_with('_'))
    return "names that begin with an underscore are reserved at global scope";
  if (HasDoubleUnderscore(Name)) return "names that hold two underscores in a row are reserved";
  // Form_ would give Form__Size. The name itself passed the test above, so the pair arises just
  // where the suffix is joined on.
  if (Name.ends_with('_'))
    return "its length would be " + std::string(Name) +
           "_Size, and names that hold two underscores in a row are reserved";
  if (Name == "main") return "a variable at global scope may not be called main";
  if (Name == "std") return "the generated source uses the namespace std";
  // This set holds std::string and has no transparent comparison, so the lookup needs a
  // std::string made from the view.
  if (HeaderNames().count(std::string(Name)))
    return "the headers that the generated source includes (<cstddef>, <cstdint>) define it";
  // Compilers in their GNU modes predefine these as macros.
  if (Name == "linux" || Name == "unix") return "compilers predefine it as a macro";
  return {};
}

}  // namespace formconv
