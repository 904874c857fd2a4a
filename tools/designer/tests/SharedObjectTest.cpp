// The reader of a plugin's file, which the designer runs before loading it: what a real shared
// object links and defines, and files that are not one (planted faults, cut and overwritten
// bytes) answered with a reason, never read past their end.
#include "SharedObject.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include "Files.h"

namespace designer::test {
namespace {

const std::string_view Entry = "PlexaRegisterClasses";
// The Itanium-mangled form of cp::RegisterClass(const cp::TClassInfo&). It holds the namespace,
// the name and the parameter type, so a change to any of them in that function means changing this
// string too.
const std::string_view Registry = "_ZN2cp13RegisterClassERKNS_10TClassInfoE";

bool Has(const std::vector<std::string>& List, std::string_view Name) {
  return std::find(List.begin(), List.end(), Name) != List.end();
}

// Reads three real libraries: one that defines both asked-for symbols, one that defines only the
// entry function, and the C++ runtime, whose own name and needs are known.
TEST(SharedObjectTest, SaysWhatALibraryNeedsAndWhichAskedForSymbolsItDefines) {
  TSharedObject Copy;
  std::string Why;
  // The third name is asked for only to be missing from the answer: Defined holds those of the
  // asked-for names that the library defines, and an unknown name is no error.
  ASSERT_TRUE(ReadSharedObject(PLX_COPY_LIBRARY, {Entry, Registry, "NoSuchSymbol"}, Copy, Why))
      << Why;
  // Sorted so that the test does not depend on the order in which symbols are found. 'P' comes
  // before '_' in ASCII, hence Entry before Registry in the expected list.
  std::sort(Copy.Defined.begin(), Copy.Defined.end());
  EXPECT_EQ(Copy.Defined, (std::vector<std::string>{std::string(Entry), std::string(Registry)}));
  EXPECT_EQ(Copy.SoName, "");  // a module is named by its file

  TSharedObject Small;
  ASSERT_TRUE(ReadSharedObject(PLX_SMALL_LIBRARY, {Entry, Registry}, Small, Why)) << Why;
  // Registry was asked for as well, so its absence here is part of the check.
  EXPECT_EQ(Small.Defined, std::vector<std::string>{std::string(Entry)});
  // rfind with position 0 can match only at the start, so this is a prefix test: no library whose
  // name begins with libplx_ may be needed.
  EXPECT_FALSE(std::any_of(Small.Needed.begin(), Small.Needed.end(),
                           [](const std::string& N) { return N.rfind("libplx_", 0) == 0; }));

  // The C++ library this test runs with: its name and what it needs.
  Dl_info Info{};
  // dladdr names the loaded object that holds an address, which finds the C++ library without a
  // fixed path to it.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::set_terminate), &Info), 0);
  TSharedObject Cxx;
  ASSERT_TRUE(ReadSharedObject(Info.dli_fname, {"_ZSt13set_terminatePFvvE"}, Cxx, Why)) << Why;
  EXPECT_EQ(Cxx.SoName, "libstdc++.so.6");
  EXPECT_TRUE(Has(Cxx.Needed, "libc.so.6"));
  EXPECT_EQ(Cxx.Defined, std::vector<std::string>{"_ZSt13set_terminatePFvvE"});
}

using Ehdr = ElfW(Ehdr);
using Shdr = ElfW(Shdr);
using Sym = ElfW(Sym);

// Copies with memcpy because At need not be aligned for T. T must be trivially copyable, and the
// caller must keep At + sizeof(T) within Bytes, since nothing is checked here.
template <class T>
T Get(const std::string& Bytes, size_t At) {
  T V;
  std::memcpy(&V, Bytes.data() + At, sizeof(T));
  return V;
}
// Overwrites in place and never grows Bytes; the same bounds rule as for Get applies.
template <class T>
void Put(std::string& Bytes, size_t At, const T& V) {
  std::memcpy(Bytes.data() + At, &V, sizeof(T));
}
// The offset of the first section header of Type.
size_t SectionOf(const std::string& Bytes, uint32_t Type) {
  // Walks the table from e_shoff in steps of sizeof(Shdr): with 64-byte headers, section 3 is at
  // e_shoff + 192. When no section has the type, a nonfatal failure is recorded and 0 returned, so
  // the caller goes on running.
  const auto H = Get<Ehdr>(Bytes, 0);
  for (size_t I = 0; I < H.e_shnum; ++I) {
    const size_t At = H.e_shoff + I * sizeof(Shdr);
    if (Get<Shdr>(Bytes, At).sh_type == Type) return At;
  }
  ADD_FAILURE() << "no section of type " << Type;
  return 0;
}

// First plants one fault at a time in a good library and compares the whole reason, then reads bad
// and absent files by path, and last sweeps cuts and overwritten bytes, where either outcome will
// do but a refusal must carry a reason.
TEST(SharedObjectTest, WhatIsNoSharedObjectIsRefusedWithTheReason) {
  const std::string Good = ReadText(PLX_SMALL_LIBRARY);
  ASSERT_GT(Good.size(), sizeof(Ehdr));
  const std::string Path = testing::TempDir() + "designer-bad.so";
  const std::string NoElf = Path + " is not a shared library (no ELF header)";
  const std::string Foreign = Path + " is not a shared library for this program (another word "
                                     "size or byte order, or not a shared object)";
  const std::string Bad = Path + " is not a well-formed shared library: ";
  using TPlant = std::function<std::string()>;
  // Makes a plant that changes the ELF header. The inner lambda captures by value because it runs
  // later, from the table, when Header's parameter is gone. Each run starts again from the good
  // bytes, so faults do not add up.
  auto Header = [&](auto Change) {
    return [=] {
      std::string B = Good;
      auto H = Get<Ehdr>(B, 0);
      Change(H);
      Put(B, 0, H);
      return B;
    };
  };
  // The same for the header of the first section of Type. Only the header changes; the section's
  // contents stay as they were.
  auto Section = [&](uint32_t Type, auto Change) {
    return [=] {
      std::string B = Good;
      const size_t At = SectionOf(B, Type);
      auto S = Get<Shdr>(B, At);
      Change(S);
      Put(B, At, S);
      return B;
    };
  };
  // What labels a failing case, Plant makes its bytes, and Why is the complete expected reason.
  const struct {
    const char* What;
    TPlant Plant;
    std::string Why;
  } Cases[] = {
      {"empty", [] { return std::string(); }, NoElf},
      {"a form", [] { return std::string("object Form1: TForm1\nend\n"); }, NoElf},
      {"header cut", [&] { return Good.substr(0, 20); }, NoElf},
      {"other word size", Header([](Ehdr& H) { H.e_ident[EI_CLASS] = ELFCLASS32; }), Foreign},
      {"a program", Header([](Ehdr& H) { H.e_type = ET_EXEC; }), Foreign},
      {"section table past the end", Header([&](Ehdr& H) { H.e_shoff = Good.size() - 8; }),
       Bad + "section table outside the file"},
      {"too many sections", Header([](Ehdr& H) { H.e_shnum = 0xffff; }),
       Bad + "section table outside the file"},
      {"no sections", Header([](Ehdr& H) { H.e_shnum = 0; H.e_shoff = 0; }),
       Bad + "no section table"},
      {"odd section header size", Header([](Ehdr& H) { H.e_shentsize = 12; }),
       Bad + "unexpected section header size"},
      {"symbols past the end", Section(SHT_DYNSYM, [](Shdr& S) { S.sh_size = 1u << 30; }),
       Bad + "bad symbol table"},
      {"symbol names nowhere", Section(SHT_DYNSYM, [](Shdr& S) { S.sh_link = 0xffff; }),
       Bad + "bad symbol table"},
      {"names past the end", Section(SHT_DYNAMIC, [](Shdr& S) { S.sh_offset = ~0ull - 4; }),
       Bad + "bad dynamic section"},
      {"no dynamic section", Section(SHT_DYNAMIC, [](Shdr& S) { S.sh_type = SHT_PROGBITS; }),
       Bad + "no dynamic section"},
      {"a symbol's name past its table",
       [&] {
         std::string B = Good;
         // Read before the change, to find where the symbols start. With 64-bit entries of 24
         // bytes, the symbol changed below is at sh_offset + 24.
         const auto S = Get<Shdr>(B, SectionOf(B, SHT_DYNSYM));
         auto Y = Get<Sym>(B, S.sh_offset + sizeof(Sym));  // entry 0 is the empty symbol
         Y.st_name = 0x7fffffff;
         Y.st_shndx = 1;  // defined, so its name is read
         Y.st_info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC);
         Put(B, S.sh_offset + sizeof(Sym), Y);
         return B;
       },
       Bad + "bad symbol name"},
  };
  for (const auto& C : Cases) {
    // New for each case, so that nothing left by an earlier one can satisfy the checks.
    TSharedObject Out;
    std::string Why;
    // This overload takes the bytes themselves. Path only gives the reason its file name; the file
    // is written after this loop.
    EXPECT_FALSE(ReadSharedObject(C.Plant(), Path, {Entry}, Out, Why)) << C.What;
    EXPECT_EQ(Why, C.Why) << C.What;
  }
  // From a file too.
  WriteText(Path, "object Form1: TForm1\nend\n");
  {
    TSharedObject Out;
    std::string Why;
    EXPECT_FALSE(ReadSharedObject(Path, {Entry}, Out, Why));
    EXPECT_EQ(Why, NoElf);
  }
  TSharedObject Out;
  std::string Why;
  EXPECT_FALSE(ReadSharedObject(testing::TempDir() + "no-such-file.so", {Entry}, Out, Why));
  // Only the start is compared, which leaves the rest of the message free.
  EXPECT_EQ(Why.rfind("cannot open ", 0), 0u) << Why;

  // Cut anywhere, or with any byte of its header and section table overwritten, the file is read
  // or refused with a reason; the sanitizers see that nothing past it is read.
  const auto H = Get<Ehdr>(Good, 0);
  size_t Refused = 0;
  // Accepts both outcomes. A refusal must begin with the words that all three kinds of reason
  // above share, "is not a", after the path.
  auto Check = [&](std::string B) {
    TSharedObject V;
    if (!ReadSharedObject(std::move(B), Path, {Entry}, V, Why)) {
      ++Refused;
      EXPECT_EQ(Why.rfind(Path + " is not a", 0), 0u) << Why;
    }
  };
  // The step grows with the length: every length up to 16 is tried, then 18, 20 and so on, and
  // near 1600 about every hundredth. The start of the file is covered densely without one read per
  // byte of the whole.
  for (size_t Cut = 0; Cut < Good.size(); Cut += 1 + Cut / 16) Check(Good.substr(0, Cut));
  auto Overwrite = [&](size_t From, size_t To) {
    // Clamped to the file's size, so that B[I] stays inside the string. Each byte is set to both
    // extremes, all bits on and all bits off, in a copy of its own.
    for (size_t I = From; I < std::min(To, Good.size()); ++I)
      for (char V : {'\xff', '\0'}) {
        std::string B = Good;
        B[I] = V;
        Check(std::move(B));
      }
  };
  Overwrite(0, sizeof(Ehdr));
  Overwrite(H.e_shoff, H.e_shoff + H.e_shnum * sizeof(Shdr));
  // Shows that the sweep reached the refusing paths; a reader that accepted everything would
  // otherwise pass.
  EXPECT_GT(Refused, 0u);
}

}  // namespace
}  // namespace designer::test
